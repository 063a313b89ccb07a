#include "app/CliAuthor.h"

#include "core/pix/PixDocument.h"

#include "app/Cli.h"
#include "app/CliImport.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteSteps.h"
#include "core/pix/FileIo.h"
#include "core/pix/PixEdit.h"

#include <QFileInfo>

#include <functional>

namespace quill {

namespace {

// The one way an authoring command changes a file: locked, backed up,
// replaced in one step. The frame a command names is found again in what the
// lock lets it read, not in what was read before, which another program may
// have changed since.
Status rewriteWhole(const QString& pixPath, const WholeChange& make)
{
    return runWholeRewrite(FileOps::system(), pixPath, make);
}

Result<int> frameIn(QByteArrayView file, const QString& wanted)
{
    return findFrame(indexFrames(file), wanted);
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
        return Error{game.error()};
    return PictureRule{importPalette(game.value(), call.paletteKind()),
                       importChoice(call.match, call.dither, call.keepIndices, call.transparentIndex)};
}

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
    const Status written = rewriteWhole(call.operands[1], [&](QByteArrayView file) -> Result<QByteArray> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return Error{k.error()};
        return replaceFrame(file, k.value(), picture->pixels);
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
    const Status written = rewriteWhole(call.operands[1], [&](QByteArrayView file) {
        return addFrame(file, frame, call.at.value_or(kAfterLastFrame));
    });
    return finish(console, written, picture->report);
}

int runRemove(const Console& console, const PixDocument*, const Invocation& call)
{
    const Status written = rewriteWhole(call.operands[1], [&](QByteArrayView file) -> Result<QByteArray> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return Error{k.error()};
        return removeFrame(file, k.value());
    });
    return finish(console, written, {});
}

int runRename(const Console& console, const PixDocument*, const Invocation& call)
{
    const QByteArray newName = call.operands[3].toUtf8();
    if (Status valid = checkFrameName(newName); !valid)
        return console.fail(valid.error());
    const Status written = rewriteWhole(call.operands[1], [&](QByteArrayView file) -> Result<QByteArray> {
        const Result<int> k = frameIn(file, call.operands[2]);
        if (!k)
            return Error{k.error()};
        return renameFrame(file, k.value(), newName);
    });
    return finish(console, written, {});
}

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
    const Result<PictureRule> rule = pictureRule(call, call.operands[1]);
    if (!rule)
        return console.fail(rule.error());
    QList<PixFrame> frames;
    QString report;
    for (const QString& path : call.operands.mid(2)) {
        if (path == QLatin1String("-"))
            return console.usage(QStringLiteral("pack names each frame after its picture's file, so a picture cannot be - (standard input)"),
                                 call.operands[0]);
        const Result<QByteArray> name = frameNameForPicture(path);
        if (!name)
            return console.fail(name.error());
        const Result<PicturePixels> picture = pictureAtOwnSize(path, rule->game, rule->choice);
        if (!picture)
            return console.fail(picture.error());
        frames.append({name.value(), picture->pixels});
        if (!picture->report.isEmpty())
            report += QString::fromLatin1(name.value()) + QStringLiteral(": ") + picture->report;
    }
    const Result<QByteArray> packed = packFrames(frames);
    if (!packed)
        return console.fail(packed.error());
    const Status written = exists ? rewriteWhole(out, [&](QByteArrayView) { return packed; })
                                  : writeNewFileAtomically(out, packed.value());
    return finish(console, written, report);
}

int runRestore(const Console& console, const PixDocument*, const Invocation& call)
{
    const Status restored = restoreFromBackup(call.operands[1]);
    return restored ? kExitOk : console.fail(restored.error());
}

} // namespace quill
