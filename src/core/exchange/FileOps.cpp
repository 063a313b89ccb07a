#include "core/exchange/FileOps.h"

#include "core/pix/FileIo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quill {

namespace {

// QFile::flush only hands the bytes to the system; this waits for the disk.
bool syncToDisk(QFile& file)
{
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString systemError()
{
    return QString::fromStdString(std::generic_category().message(errno));
}

} // namespace

namespace {

// Stops the program dead in the middle of its k-th file operation when
// QUILLMARK_CRASH_AFTER=k is set, as a power cut would: the crash-safety
// tests run the command line under it for every k. A write being cut leaves
// half its bytes behind, unsynced.
class CrashingFileOps : public FileOps {
public:
    explicit CrashingFileOps(int operations) : m_left(operations) {}

    bool exists(const QString& path) const override { return step(), FileOps::exists(path); }
    Result<QByteArray> readAll(const QString& path) override { return step(), FileOps::readAll(path); }
    Result<QString> createTemp(const QString& target) override { return step(), FileOps::createTemp(target); }
    Status rename(const QString& from, const QString& to) override { return step(), FileOps::rename(from, to); }
    Status remove(const QString& path) override { return step(), FileOps::remove(path); }
    Status writeSynced(const QString& path, QByteArrayView bytes) override
    {
        if (m_left == 1) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(bytes.data(), bytes.size() / 2);
            file.close();
        }
        step();
        return FileOps::writeSynced(path, bytes);
    }

private:
    void step() const
    {
        if (--m_left == 0)
            std::_Exit(kCrashExitCode);
    }

    mutable int m_left;
};

} // namespace

FileOps& FileOps::system()
{
    static FileOps* ops = [] () -> FileOps* {
        bool isNumber = false;
        const int crashAfter = qEnvironmentVariableIntValue("QUILLMARK_CRASH_AFTER", &isNumber);
        if (isNumber && crashAfter > 0)
            return new CrashingFileOps(crashAfter);
        return new FileOps;
    }();
    return *ops;
}

bool FileOps::exists(const QString& path) const
{
    return QFileInfo(path).isFile();
}

Result<QByteArray> FileOps::readAll(const QString& path)
{
    return readWholeFile(path);
}

Result<QString> FileOps::createTemp(const QString& target)
{
    const QFileInfo info(target);
    QFile file;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        const quint32 tag = QRandomGenerator::global()->generate();
        file.setFileName(QStringLiteral("%1/.%2.%3.tmp").arg(info.absolutePath(), info.fileName()).arg(tag, 8, 16, QLatin1Char('0')));
        static_cast<void>(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }
    if (!file.isOpen())
        return Error{QStringLiteral("Cannot create a temporary file beside %1: %2").arg(target, file.errorString())};
    file.close();
    // The replacement should be as readable to others as the file it replaces,
    // and stay writable for the steps that follow.
    if (info.isFile())
        static_cast<void>(QFile::setPermissions(file.fileName(), info.permissions() | QFileDevice::WriteOwner));
    return file.fileName();
}

Status FileOps::writeSynced(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString())};
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    if (!syncToDisk(file))
        return Error{QStringLiteral("Cannot write %1 to the disk: %2").arg(path, systemError())};
    file.close();
    if (file.error() != QFileDevice::NoError)
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    return {};
}

Status FileOps::rename(const QString& from, const QString& to)
{
    // std::filesystem replaces an existing target in one step on every
    // system; QFile::rename refuses to.
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    if (error)
        return Error{QStringLiteral("Cannot put %1 in the place of %2: %3").arg(from, to, QString::fromStdString(error.message()))};
    return {};
}

Status FileOps::remove(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return Error{QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString())};
}

Result<QString> stageFile(FileOps& ops, const QString& target, QByteArrayView bytes)
{
    Result<QString> temp = ops.createTemp(target);
    if (!temp)
        return temp;
    if (Status written = ops.writeSynced(temp.value(), bytes); !written) {
        static_cast<void>(ops.remove(temp.value()));
        return Error{written.error()};
    }
    return temp;
}

Status commitFile(FileOps& ops, const QString& staged, const QString& target)
{
    Status renamed = ops.rename(staged, target);
    if (!renamed)
        static_cast<void>(ops.remove(staged));
    return renamed;
}

Status replaceFile(FileOps& ops, const QString& path, QByteArrayView bytes)
{
    Result<QString> staged = stageFile(ops, path, bytes);
    if (!staged)
        return Error{staged.error()};
    return commitFile(ops, staged.value(), path);
}

void removeStaleTemps(FileOps& ops, const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression ours(QStringLiteral("^\\.%1\\.[0-9a-f]{8}\\.tmp$").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (ours.match(name).hasMatch())
            static_cast<void>(ops.remove(folder.filePath(name)));
    }
}

Status copyFile(FileOps& ops, const QString& from, const QString& to)
{
    Result<QByteArray> bytes = ops.readAll(from);
    if (!bytes)
        return Error{bytes.error()};
    return replaceFile(ops, to, bytes.value());
}

} // namespace quill
