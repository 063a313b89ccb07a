#include "app/CliAuthor.h"

#include "core/pix/PixDocument.h"

#include "app/Cli.h"
#include "app/CliImport.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "core/exchange/StoredPicture.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixEdit.h"
#include "core/pix/PixPack.h"

#include <QFileInfo>

#include <functional>

namespace quill {

namespace {

// The one way an authoring command changes a file: locked, backed up,
// replaced in one step. The frame a command names is found again in what the
// lock lets it read, not in what was read before, which another program may
// have changed since.
Status rewriteWhole(const QString& pixPath, const DocumentWhole& make)
{
    return runWholeRewrite(FileOps::system(), pixPath, make);
}

Status rewriteSpliced(const QString& pixPath, const DocumentSplice& make)
{
    return runSplicedRewrite(FileOps::system(), pixPath, make);
}

Result<int> frameIn(const PixDocument& file, const QString& wanted)
{
    return findFrame(file.index(), wanted);
}

// How pictures are judged: by the palette of the game importGameDir picks
// for the file at `place`.
struct PictureRule {
    std::optional<Palette> game;
    ImportChoice choice;
};

Result<PictureRule> pictureRule(const Invocation& call, const QString& place)
{
    const Result<QString> game = importGameDir(call.gameDir, place, call.paletteKind());
    if (!game)
        return game.failure();
    return PictureRule{importPalette(game.value(), call.paletteKind()),
                       importChoice(call.match, call.dither, call.keepIndices, call.transparentIndex)};
}

// What a command finds already so under the lock (a frame given the name it
// has, or moved to where it is) it declines: a rewrite would only back up an
// unchanged file, so nothing is written and no backup made, and the command
// has done what it was asked.
struct AlreadySo {
    bool seen = false;
    Error decline()
    {
        seen = true;
        return Error::cancelled();
    }
};

int finish(const Console& console, const Status& written, const QString& report)
{
    if (!written)
        return console.fail(written.error());
    console.note(report.toUtf8());
    return kExitOk;
}

// import --resize: the frame takes the picture's size; its other fields stay.
int resizeFrame(const Console& console, const Invocation& call, const PictureRule& rule)
{
    const Result<PicturePixels> picture = pictureAtOwnSize(call.operands[3], rule.game, rule.choice);
    if (!picture)
        return console.fail(picture.error());
    const Status written = rewriteSpliced(call.operands[1], [&](const PixDocument& file) -> Result<PixSplice> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return k.failure();
        return replaceFrameSplice(file.bytes(), file.index(), k.value(), picture->pixels);
    });
    return finish(console, written, picture->report);
}

} // namespace

// A picture is judged by the game --game names, else by the one the file lies in, else by the stored one.
int runImport(const Console& console, const PixDocument* document, const Invocation& call)
{
    const FrameIndex& index = document->index();
    const Result<int> number = findFrame(index, call.operands[2]);
    if (!number)
        return console.fail(number.error());
    const Result<PictureRule> rule = pictureRule(call, call.operands[1]);
    if (!rule)
        return console.fail(rule.error());
    if (call.resize)
        return resizeFrame(console, call, rule.value());
    const FrameLocation& frame = index.frames[number.value()];
    const Result<QString> imported = importPicture(call.operands[1], call.operands[2], QSize(frame.rowLength, frame.height),
                                                   call.operands[3], rule->game, rule->choice);
    if (!imported)
        return console.fail(imported.error());
    console.note(imported->toUtf8());
    return kExitOk;
}

int runAdd(const Console& console, const PixDocument*, const Invocation& call)
{
    const Result<PictureRule> rule = pictureRule(call, call.operands[1]);
    if (!rule)
        return console.fail(rule.error());
    const QByteArray name = call.operands[2].toUtf8();
    if (Status valid = checkFrameName(name); !valid)
        return console.fail(valid.error());
    const Result<PicturePixels> picture = pictureAtOwnSize(call.operands[3], rule->game, rule->choice);
    if (!picture)
        return console.fail(picture.error());
    const PixFrame frame{name, picture->pixels};
    const Status written = rewriteSpliced(call.operands[1], [&](const PixDocument& file) {
        return addFrameSplice(file.bytes(), file.index(), frame, call.at.value_or(kAfterLastFrame));
    });
    return finish(console, written, picture->report);
}

int runRemove(const Console& console, const PixDocument*, const Invocation& call)
{
    const Status written = rewriteSpliced(call.operands[1], [&](const PixDocument& file) -> Result<PixSplice> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return k.failure();
        return removeFrameSplice(file.bytes(), file.index(), k.value());
    });
    return finish(console, written, {});
}

int runRename(const Console& console, const PixDocument*, const Invocation& call)
{
    const QByteArray newName = call.operands[3].toUtf8();
    if (Status valid = checkFrameName(newName); !valid)
        return console.fail(valid.error());
    AlreadySo already;
    const Status written = rewriteSpliced(call.operands[1], [&](const PixDocument& file) -> Result<PixSplice> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return k.failure();
        // A change of letter case is a change.
        if (file.index().frames[k.value()].name == newName)
            return already.decline();
        return renameFrameSplice(file.bytes(), file.index(), k.value(), newName);
    });
    return already.seen ? kExitOk : finish(console, written, {});
}

int runMove(const Console& console, const PixDocument*, const Invocation& call)
{
    const int to = call.to.value_or(0);
    AlreadySo already;
    const Status written = rewriteWhole(call.operands[1], [&](const PixDocument& file) -> Result<QByteArray> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return k.failure();
        if (k.value() == to)
            return already.decline();
        return moveFrame(file.bytes(), k.value(), to);
    });
    return already.seen ? kExitOk : finish(console, written, {});
}

Status checkMove(const Invocation& call)
{
    if (!call.to)
        return Error{QStringLiteral("move needs --to N, the frame's new place (0 is first)")};
    return {};
}

// The frames of pack, read, checked and written one at a time: no more than
// one picture's frame is held, however many the file gets.
class PackStream {
public:
    PackStream(const QStringList& pictures, const PictureRule& rule) : m_pictures(pictures), m_rule(rule) {}

    Status operator()(const ByteSink& write)
    {
        if (m_pictures.isEmpty())
            return Error{QStringLiteral("A PIX file needs at least one frame.")};
        if (Status written = write({packHeader()}); !written)
            return written;
        for (const QString& path : m_pictures) {
            if (Status written = writeFrame(path, write); !written)
                return written;
        }
        return {};
    }

    const QString& report() const { return m_report; }

private:
    Status writeFrame(const QString& path, const ByteSink& write)
    {
        const Result<QByteArray> name = frameNameForPicture(path);
        if (!name)
            return name.failure();
        if (std::optional<Status> sent = sendAsStored(path, name.value(), write))
            return *sent;
        Result<PicturePixels> picture = pictureAtOwnSize(path, m_rule.game, m_rule.choice);
        if (!picture)
            return picture.failure();
        const Result<PackedFrame> packed = packFrame(m_names, PixFrame{name.value(), std::move(picture->pixels)});
        if (!packed)
            return packed.failure();
        m_names.append(name.value());
        if (!picture->report.isEmpty())
            m_report += QString::fromLatin1(name.value()) + QStringLiteral(": ") + picture->report;
        return write(packed->pieces());
    }

    // A picture the system can send from its file as it lies is not read.
    std::optional<Status> sendAsStored(const QString& path, const QByteArray& name, const ByteSink& write)
    {
        const std::optional<StoredPicture> picture = StoredPicture::open(path, m_rule.game, m_rule.choice);
        if (!picture)
            return std::nullopt;
        const Result<PackedFrame> packed = packFrameAround(m_names, name, picture->width(), picture->height());
        if (!packed)
            return Status(packed.failure());
        m_names.append(name);
        return picture->asWritten(write(packed->piecesAround(picture->rowsTopFirst())));
    }

    const QStringList& m_pictures;
    const PictureRule& m_rule;
    QList<QByteArray> m_names;
    QString m_report;
};

// A new file is written whole in one step. An existing one is replaced only
// with --force, and then as every change is: locked, its old content kept
// as the backup.
int runPack(const Console& console, const PixDocument*, const Invocation& call)
{
    const QString out = call.operands[1];
    const QFileInfo target(out);
    const bool exists = target.exists() || target.isSymLink();
    if (exists && !call.force)
        return console.fail(QStringLiteral("%1 exists already; --force replaces it, keeping it as its backup.").arg(out));
    const QStringList pictures = call.operands.mid(2);
    if (pictures.contains(QLatin1String("-")))
        return console.usage(QStringLiteral("pack names each frame after its picture's file, so a picture cannot be - (standard input)"),
                             call.operands[0]);
    const Result<PictureRule> rule = pictureRule(call, call.operands[1]);
    if (!rule)
        return console.fail(rule.error());
    PackStream stream(pictures, rule.value());
    const ContentStream content = [&](const ByteSink& write) { return stream(write); };
    const Status written = exists ? runStreamedRewrite(FileOps::system(), out, content) : writeNewFileStreamed(out, content);
    return finish(console, written, stream.report());
}

int runRestore(const Console& console, const PixDocument*, const Invocation& call)
{
    const Status restored = restoreFromBackup(call.operands[1]);
    return restored ? kExitOk : console.fail(restored.error());
}

} // namespace quill
