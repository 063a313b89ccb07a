/*
 * Ends the program at a chosen file operation, so that tests can look at what an interrupted
 * rewrite leaves on disk. The replacement FileOps counts down on each overridden call, then hands
 * the call to the real one.
 */
#include "FaultHooks.h"

#include "core/exchange/FileOps.h"

#include <QtGlobal>

#include <cstdlib>

namespace quill::test {

namespace {

// A write being cut leaves half its bytes behind, unsynced.
class CrashingFileOps : public FileOps {
public:
    explicit CrashingFileOps(int operations) : m_left(operations) {}

    bool exists(const QString& path) const override { return step(), FileOps::exists(path); }
    Result<FileBytes> readFile(const QString& path, Links links) override { return step(), FileOps::readFile(path, links); }
    Result<TempFile> createTemp(const QString& target) override { return step(), FileOps::createTemp(target); }
    Status rename(const QString& from, const QString& to) override { return step(), FileOps::rename(from, to); }
    Status remove(const QString& path) override { return step(), FileOps::remove(path); }
    Result<Linked> hardLink(const QString& existing, const QString& newName) override
    {
        return step(), FileOps::hardLink(existing, newName);
    }
    Status writeSynced(const TempFile& temp, const FilePieces& pieces, const WrittenPiece& written) override
    {
        // The last write allowed: half the joined bytes, 50 of 100 or 2 of 5, go out before step
        // ends the program.
        if (m_left == 1) {
            QByteArray whole;
            for (const QByteArrayView piece : pieces)
                whole.append(piece);
            static_cast<void>(writeAll(temp.handle, temp.path, whole.first(whole.size() / 2)));
        }
        step();
        return FileOps::writeSynced(temp, pieces, written);
    }

private:
    void step() const
    {
        // With 3 to start, two operations run and the third ends here before its real work. _Exit
        // runs no destructors or exit handlers, so nothing tidies up.
        if (--m_left == 0)
            std::_Exit(kCrashExitCode);
    }

    mutable int m_left;
};

} // namespace

void installCrashHook()
{
    bool isNumber = false;
    const int crashAfter = qEnvironmentVariableIntValue("QUILLMARK_CRASH_AFTER", &isNumber);
    if (!isNumber || crashAfter <= 0)
        return;
    // Static, so that it outlives this call.
    static CrashingFileOps ops(crashAfter);
    FileOps::installSystem(ops);
}

} // namespace quill::test
