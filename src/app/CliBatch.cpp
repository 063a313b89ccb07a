/*
 * Runs the two batch commands: one exports the PIX files under a folder as pictures, the other
 * brings a folder of pictures back into one PIX file. Export leaves the work to exportTree and
 * turns its report into printed lines and an exit status. Import goes in a fixed order: resolve
 * the rewrite target, plan, print the plan's table, then refuse, stop at a dry run, or write. The
 * plan feeds the table, the refusal, the summary and the rewrite alike. Both commands share a
 * progress line on the error stream, which is cleared before results are printed.
 */
#include "app/CliBatch.h"

#include "app/Cli.h"
#include "app/CliCodecs.h"
#include "app/CliImport.h"
#include "core/exchange/FrameSetRewrite.h"
#include "core/exchange/Manifest.h"
#include "core/exchange/PixRewrite.h"
#include "core/exchange/RewriteTarget.h"
#include "core/exchange/SetImportPlan.h"
#include "core/exchange/TreeExport.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace quill {

namespace {

// Rewritten in place with '\r' on a terminal; nothing at all in a pipe or a
// file, where the carriage returns would only be noise.
class ProgressLine {
public:
    explicit ProgressLine(const Console& console)
        : m_err(console.err()), m_enabled(!console.quiet() && isatty(fileno(console.err())) != 0)
    {
    }
    // A copy would keep its own width for the same terminal line, and both destructors would wipe
    // it.
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { clear(); }

    void show(const QString& text)
    {
        if (!m_enabled)
            return;
        constexpr qsizetype kMaxWidth = 79; // one line of a standard terminal
        // The cut keeps the text on one row: '\r' goes back only to the start of the current row,
        // so a wrapped line could not be overwritten.
        QByteArray line = oneLine(text).left(kMaxWidth);
        // Taken before the padding, so m_width counts text and not blanks. After a line of 50, one
        // of 30 gets 20 spaces to cover the old tail, and m_width becomes 30.
        const qsizetype width = line.size();
        if (width < m_width)
            line += QByteArray(m_width - width, ' ');
        std::fprintf(m_err, "\r%s", line.constData());
        std::fflush(m_err);
        m_width = width;
    }

    void clear()
    {
        if (!m_enabled || m_width == 0)
            return;
        // The second '\r' puts the cursor back at the first column, where the next output starts.
        std::fprintf(m_err, "\r%s\r", QByteArray(m_width, ' ').constData());
        std::fflush(m_err);
        m_width = 0;
    }

private:
    std::FILE* m_err;
    // Settled once at construction, so show and clear agree; while it is false neither writes
    // anything.
    bool m_enabled;
    // Width of the text now on the line; 0 means there is nothing to wipe.
    qsizetype m_width = 0;
};

QByteArray size(int width, int height)
{
    return QByteArray::number(width) + 'x' + QByteArray::number(height);
}

// One row of five tab-separated fields. The last stays "-" unless the check is Ok or Matched, the
// cases that have a count of changed pixels to show.
QByteArray tableRow(const FramePlan& frame)
{
    QByteArray check;
    QByteArray changed = "-";
    switch (frame.check) {
    case FrameCheck::Ok:
        check = "ok " + size(frame.width, frame.height);
        changed = QByteArray::number(frame.changedPixels);
        break;
    case FrameCheck::Matched:
        // The moved part is dropped when it is 0, the other counts are not: 250 exact, 0 moved and
        // 6 approximated in a 16x16 frame reads "matched 16x16: 250 exact, 6 approximated".
        check = "matched " + size(frame.width, frame.height) + ": " + QByteArray::number(frame.exact) + " exact, " +
                (frame.moved == 0 ? QByteArray() : QByteArray::number(frame.moved) + " moved to another index of the same colour, ") +
                QByteArray::number(frame.approximated) + " approximated";
        changed = QByteArray::number(frame.changedPixels);
        break;
    case FrameCheck::ColoursDiffer:
        check = frame.fit == ColourFit::OwnPalette ? "colours differ" : "no palette";
        break;
    case FrameCheck::Missing:
        check = "missing: left unchanged";
        break;
    case FrameCheck::SizeDiffers:
        check = "size " + size(frame.pictureWidth, frame.pictureHeight) + ", frame is " + size(frame.width, frame.height);
        break;
    case FrameCheck::Unusable:
        check = "unusable";
        break;
    }
    const QByteArray picture = frame.picture.isEmpty() ? QByteArray("-") : frame.picture.toLocal8Bit();
    return QByteArray::number(frame.index) + '\t' + frame.name + '\t' + picture + '\t' + check + '\t' + changed + '\n';
}

QByteArray planTable(const SetImportPlan& plan)
{
    QByteArray table = "frame\tname\tpicture\tcheck\tchanged\n";
    for (const FramePlan& frame : plan.frames)
        table += tableRow(frame);
    return table;
}

// The first refusing frame, why, and the options that would let it through.
QString refusalFor(const FramePlan& plan)
{
    const QString frame = QStringLiteral("frame %1 \"%2\"").arg(plan.index).arg(QString::fromLatin1(plan.name));
    if (plan.check == FrameCheck::SizeDiffers)
        return QStringLiteral("%1: %2 is %3 x %4 pixels but the frame is %5 x %6; nothing was imported")
            .arg(frame, plan.picture).arg(plan.pictureWidth).arg(plan.pictureHeight).arg(plan.width).arg(plan.height);
    // The hint depends on both the refusal and the colour fit. When it is empty, the space before
    // it is left out too.
    const QString hint = optionsHint(plan.refusal, plan.fit);
    // Most reasons are sentences; one that is not (a missing codecs module) still ends as one.
    const QString problem = plan.problem.endsWith(QLatin1Char('.')) ? plan.problem : plan.problem + QLatin1Char('.');
    // All four texts go in with one arg call, so a "%1" inside a file name or a reason is not
    // taken for a place to fill.
    return QStringLiteral("%1: %2 cannot be imported: %3%4 Nothing was imported")
        .arg(frame, plan.picture, problem, hint.isEmpty() ? QString() : QLatin1Char(' ') + hint);
}

QString importSummary(const SetImportPlan& plan, bool dryRun)
{
    qint64 changed = 0;
    int matched = 0;
    for (const FramePlan& frame : plan.frames) {
        changed += frame.changedPixels;
        matched += frame.check == FrameCheck::Matched;
    }
    // Counts the frames that got no picture, which holds as long as a frame has at most one entry
    // in pictures: 40 frames and 12 pictures leave 28.
    const qsizetype left = plan.frames.size() - plan.pictures.size();
    const QString how = plan.byManifest ? QString::fromLatin1(kManifestFileName) : QStringLiteral("the default export names");
    const QString summary = QStringLiteral("%1 frames %2 (%3 pixels changed), %4 left unchanged; pictures found by %5")
                                .arg(plan.pictures.size())
                                .arg(dryRun ? QStringLiteral("would be imported") : QStringLiteral("imported"))
                                .arg(changed)
                                .arg(left)
                                .arg(how);
    return matched == 0 ? summary : summary + QStringLiteral("; %1 of them matched by colour").arg(matched);
}

} // namespace

int runExportAll(const QStringList& operands, bool png, const Console& console)
{
    if (operands.size() != 2)
        return console.usage(QStringLiteral("export-all takes 2 operands: DIR OUTDIR"));
    const QString dir = operands[0];
    if (!QFileInfo(dir).isDir())
        return console.fail(QStringLiteral("%1 is not a folder").arg(dir));

    const Result<FrameFileFormat> format = setFileFormat(png);
    if (!format)
        return console.fail(format.error());
    const BatchColours colours = batchColoursFor(dir);
    ProgressLine progress(console);
    const Result<TreeExport> report =
        exportTree(dir, operands[1], colours, format.value(), [&](int done, int total, const QString& path) {
            // `done` counts finished files, so the one in work is done + 1: 0 of 5 shows "file 1
            // of 5". At 5 of 5 nothing is left to announce.
            if (done < total)
                progress.show(QStringLiteral("export-all: file %1 of %2: %3").arg(done + 1).arg(total).arg(path));
        });
    progress.clear();
    if (!report)
        return console.fail(report.error());
    if (report->files == 0)
        return console.fail(QStringLiteral("no PIX file under %1").arg(dir));
    // A frame without pixels is reported but does not make the command fail.
    for (const QString& frame : report->skipped)
        console.print(QStringLiteral("%1 not exported: it has no pixels\n").arg(frame).toLocal8Bit());
    // Printed before the failures are looked at, so a partly failed export still tells what was
    // written and then exits with 1.
    console.print(QStringLiteral("%1 frames of %2 PIX files exported into %3; colours: %4\n")
                   .arg(report->frames).arg(report->files).arg(operands[1], colours.source).toLocal8Bit());
    if (!report->failures.isEmpty())
        return console.fail(QStringLiteral("%1 of %2 PIX files could not be exported whole, the first: %3")
                             .arg(report->failures.size()).arg(report->files).arg(report->failures.first()));
    return kExitOk;
}

int runImportSet(const QStringList& operands, const SetImportOptions& options, const Console& console)
{
    if (operands.size() != 2)
        return console.usage(QStringLiteral("import-set takes 2 operands: FILE DIR"));
    const QString pixPath = operands[0];
    // Checked first, so a file the rewrite would refuse is refused before any
    // picture is read; the backup is named where the rewrite makes it (beside
    // a link's target, not beside the link).
    const Result<RewriteTarget> target = rewriteTarget(pixPath);
    if (!target)
        return console.fail(target.error());

    ProgressLine progress(console);
    const Result<SetImportPlan> plan = planSetImportWith(decodeAnyPicture, pixPath, operands[1], {options.game, options.choice}, [&](int done, int total) {
        if (done < total)
            progress.show(QStringLiteral("import-set: picture %1 of %2").arg(done + 1).arg(total));
    });
    progress.clear();
    if (!plan)
        return console.fail(plan.error());
    // The table comes before the refusal test, so a refused import still shows the check of every
    // frame.
    console.print(planTable(plan.value()));
    // refusedBy is a position in plan->frames, negative when no frame refuses.
    if (plan->refusedBy >= 0)
        return console.fail(refusalFor(plan->frames[plan->refusedBy]));
    if (plan->pictures.isEmpty())
        return console.fail(QStringLiteral("no picture for any frame of %1 in %2; nothing was imported").arg(pixPath, operands[1]));
    // A dry run stops only here, after the same checks as a real import, so a set that would be
    // refused fails in both.
    if (options.dryRun) {
        console.print((importSummary(plan.value(), true) + QStringLiteral("; nothing was written\n")).toLocal8Bit());
        return kExitOk;
    }
    QList<FrameShape> planned;
    // Frames without a picture are listed too, so the shapes stand in the plan's order with none
    // left out.
    for (const FramePlan& frame : plan->frames)
        planned.append({frame.name, frame.width, frame.height});
    if (Status written = rewriteFrames(pixPath, plan->pictures, planned); !written)
        return console.fail(written.error());
    console.print((importSummary(plan.value(), false) + QStringLiteral("; the backup is %1\n").arg(target->names.backup)).toLocal8Bit());
    return kExitOk;
}

} // namespace quill
