#include "core/exchange/TreeExport.h"

#include "core/exchange/BackupParting.h"
#include "core/exchange/ExportNames.h"
#include "core/exchange/Manifest.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace quill {

namespace {

// Files of a tree are opened and written a group at a time: enough frames to
// keep every thread busy across files, few enough bytes and open files that
// a whole game's tree costs no more than one large file.
constexpr qint64 kGroupBytes = qint64(16) << 20;
constexpr int kGroupFiles = 64;

QStringList pixFilesUnder(const QDir& root)
{
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".pix"), Qt::CaseInsensitive))
            files.append(root.relativeFilePath(path));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One PIX file of a tree export, mapped while its group is written.
struct PendingFile {
    QString label; // how failures name it: its path below the tree
    QString pixPath;
    QString folder;
    FileBytes bytes;
    FrameIndex index;
    QStringList names;
    int firstJob = 0;
    QList<int> jobFrames; // the frame each of its jobs writes; the manifest's job follows them
    FileExport result;

    QString manifestPath() const { return QDir(folder).filePath(QString::fromLatin1(kManifestFileName)); }
};

// Opens, indexes and names one file and makes its folder; what fails is kept in result.error.
PendingFile prepare(const QString& pixPath, const QString& folder, const QString& label, const QString& extension)
{
    PendingFile file{label, pixPath, folder, {}, {}, {}, 0, {}, {}};
    static_cast<void>(partFromBackup(pixPath)); // best effort: the file reads the same either way
    Result<FileBytes> bytes = FileBytes::open(pixPath);
    if (!bytes) {
        file.result.error = bytes.error();
        return file;
    }
    file.bytes = std::move(bytes).value();
    file.index = indexFrames(file.bytes.view());
    if (file.index.frames.isEmpty()) {
        file.result.error = file.index.error;
        return file;
    }
    if (!QDir(folder).mkpath(QStringLiteral("."))) {
        file.result.error = QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder));
        return file;
    }
    SetExportNamer namer(extension);
    for (const FrameLocation& frame : file.index.frames) {
        file.names.append(namer.nameFor(frame.name, int(file.names.size())));
        if (frame.pixelCount() == 0)
            file.result.skipped.append(QString::fromLatin1(frame.name));
    }
    return file;
}

// A whole frame is hashed where it lies; only one the file cuts short is
// copied, with its missing rows as the export writes them.
QByteArray checksumOf(QByteArrayView pix, const FrameLocation& frame)
{
    if (frame.pixelOffset + frame.pixelCount() <= pix.size())
        return pixelChecksum(pix.sliced(frame.pixelOffset, frame.pixelCount()));
    return pixelChecksum(readFramePixels(pix, frame).pixels);
}

// Whether each frame gets a file: no reader takes a picture of width or
// height 0, and the set import would refuse the whole set for it.
QList<bool> framesWithPixels(const FrameIndex& index)
{
    QList<bool> with;
    for (const FrameLocation& frame : index.frames)
        with.append(frame.pixelCount() > 0);
    return with;
}

// The manifest of the frames whose files are on disk.
QByteArray manifestOf(const PendingFile& file, const QString& colours, const QList<bool>& written)
{
    Manifest manifest{QFileInfo(file.pixPath).fileName(), colours, {}};
    for (int k = 0; k < file.index.frames.size(); ++k) {
        if (!written[k])
            continue;
        const FrameLocation& frame = file.index.frames[k];
        manifest.frames.append({k, frame.name, frame.rowLength, frame.height, file.names[k], checksumOf(file.bytes.view(), frame)});
    }
    return encodeManifest(manifest);
}

// After the group: which of the file's jobs failed, the first failure as its
// error, and a manifest that lists only what is on disk.
void settle(PendingFile& file, const QList<JobFailure>& failures, const QString& colours)
{
    if (!file.result.error.isEmpty())
        return;
    const int frames = int(file.index.frames.size());
    const auto frameJobs = int(file.jobFrames.size());
    QList<bool> written = framesWithPixels(file.index);
    bool frameFailed = false;
    bool manifestFailed = false;
    QString error;
    for (const JobFailure& failure : failures) {
        const int k = failure.job - file.firstJob;
        if (k < 0 || k > frameJobs)
            continue;
        if (error.isEmpty())
            error = failure.error;
        if (k < frameJobs)
            written[file.jobFrames[k]] = false;
        frameFailed = frameFailed || k < frameJobs;
        manifestFailed = manifestFailed || k == frameJobs;
    }
    file.result.framesWritten = int(std::count(written.cbegin(), written.cend(), true));
    if (frameFailed && !manifestFailed) {
        const Status rewritten = writeFileAtomically(file.manifestPath(), manifestOf(file, colours, written), Durability::Unsynced);
        if (!rewritten && error.isEmpty())
            error = rewritten.error();
    }
    if (error.isEmpty() && !file.index.ok())
        error = QStringLiteral("%1 frames exported, then: %2").arg(frames).arg(file.index.error);
    file.result.error = error;
}

// The number within the group of the file that job `job` belongs to.
int fileOfJob(const std::vector<PendingFile>& group, int job)
{
    const auto after = std::upper_bound(group.cbegin(), group.cend(), job, [](int j, const PendingFile& file) { return j < file.firstJob; });
    return std::max(0, int(after - group.cbegin()) - 1);
}

// Every frame and manifest of the group in one parallel batch, a failure
// costing only its own file.
void writeGroup(std::vector<PendingFile>& group, const BatchColours& colours, const FrameFileFormat& format, const std::function<void(int)>& fileProgress)
{
    QList<FileJob> jobs;
    for (PendingFile& file : group) {
        file.firstJob = int(jobs.size());
        if (!file.result.error.isEmpty())
            continue;
        const QDir folder(file.folder);
        for (int k = 0; k < file.index.frames.size(); ++k) {
            if (file.index.frames[k].pixelCount() == 0)
                continue;
            file.jobFrames.append(k);
            jobs.append(format.job(folder.filePath(file.names[k]), file.bytes.view(), file.index.frames[k], colours.table));
        }
        jobs.append(madeFileJob(file.manifestPath(), [&file, &colours]() -> Result<QByteArray> {
            return manifestOf(file, colours.source, framesWithPixels(file.index));
        }));
    }
    WriteProgress progress;
    if (fileProgress)
        progress = [&](int done, int) {
            fileProgress(fileOfJob(group, std::max(done - 1, 0)));
            return true;
        };
    const Result<ParallelWriteReport> report = writeFilesInParallel(jobs, {0, progress, true});
    const QList<JobFailure> failures = report ? report->failures : QList<JobFailure>{{0, report.error()}};
    for (PendingFile& file : group)
        settle(file, failures, colours.source);
}

} // namespace

FileJob madeFileJob(const QString& path, std::function<Result<QByteArray>()> make)
{
    return {path, [path, make = std::move(make)](QIODevice& out) -> Status {
                const Result<QByteArray> bytes = make();
                if (!bytes)
                    return Error{bytes.error()};
                if (out.write(bytes.value()) != bytes->size())
                    return Error{QStringLiteral("Cannot write %1: %2").arg(path, out.errorString())};
                return {};
            }};
}

QString gameDirAbove(const QString& dir)
{
    QDir candidate(QFileInfo(dir).absoluteFilePath());
    for (;;) {
        if (QFileInfo(resolveGamePath(candidate.path(), QStringLiteral("data/reg/palettes"))).isDir())
            return candidate.path();
        if (!candidate.cdUp())
            return {};
    }
}

BatchColours batchColoursFor(const QString& dir)
{
    const QString game = gameDirAbove(dir);
    if (game.isEmpty())
        return {buildColourTable({}, 0, PaletteKind::Default), QStringLiteral("grey: no game palettes above the exported folder")};
    return {loadGamePalette(game, PaletteKind::Default).colourTable(),
            QStringLiteral("default palette at gamma 0 of the game in %1").arg(QDir::toNativeSeparators(game))};
}

Result<TreeExport> exportTree(const QString& dir, const QString& outDir, const BatchColours& colours, const FrameFileFormat& fileFormat,
                              const TreeProgress& progress)
{
    const QDir root(QFileInfo(dir).absoluteFilePath());
    if (!QFileInfo(dir).isDir())
        return Error{QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(dir))};
    if (!QDir().mkpath(outDir))
        return Error{QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(outDir))};

    // The list is complete before anything is written, so an output folder
    // inside the tree cannot feed the walk.
    const QStringList files = pixFilesUnder(root);
    TreeExport report;
    report.files = int(files.size());
    const QDir out(outDir);
    std::vector<PendingFile> group;
    qint64 groupBytes = 0;
    int groupStart = 0;
    auto flush = [&] {
        writeGroup(group, colours, fileFormat, [&](int inGroup) {
            if (progress)
                progress(groupStart + inGroup, report.files, group[size_t(inGroup)].label);
        });
        for (const PendingFile& file : group) {
            report.frames += file.result.framesWritten;
            for (const QString& frame : file.result.skipped)
                report.skipped.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.label), frame));
            if (!file.result.error.isEmpty())
                report.failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.label), file.result.error));
        }
        groupStart += int(group.size());
        group.clear();
        groupBytes = 0;
    };
    for (const QString& relative : files) {
        group.push_back(prepare(root.filePath(relative), out.filePath(relative), relative, fileFormat.extension));
        groupBytes += group.back().bytes.view().size();
        if (groupBytes >= kGroupBytes || int(group.size()) >= kGroupFiles)
            flush();
    }
    if (!group.empty())
        flush();
    if (progress)
        progress(report.files, report.files, {});
    return report;
}

} // namespace quill
