#include "images/BatchExport.h"

#include "core/exchange/ExportNames.h"
#include "core/exchange/Manifest.h"
#include "images/PngExchange.h"
#include "core/pix/FileIo.h"
#include "core/pix/GamePaths.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace quill {

namespace {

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

QString extensionFor(PictureFormat format)
{
    return format == PictureFormat::Png ? QStringLiteral("png") : QStringLiteral("BMP");
}

Status writeManifest(const QDir& folder, const Manifest& manifest)
{
    return writeFileAtomically(folder.filePath(QString::fromLatin1(kManifestFileName)), encodeManifest(manifest), Durability::Unsynced);
}

} // namespace

Result<SetExportReport> exportAllFramesAs(QByteArrayView pixBytes, QByteArrayView colourTable, const QString& folder,
                                          PictureFormat format, const ExportProgress& progress)
{
    if (format == PictureFormat::Bmp)
        return exportAllFrames(pixBytes, colourTable, folder, progress);
    return exportAllFrames(pixBytes, colourTable, folder, progress, {extensionFor(format), encodeIndexedPng});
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
    return {loadPalettes(game, 0)[PaletteKind::Default],
            QStringLiteral("default palette at gamma 0 of the game in %1").arg(QDir::toNativeSeparators(game))};
}

FileExport exportPixFile(const QString& pixPath, const QString& folder, const BatchColours& colours, PictureFormat format)
{
    FileExport result;
    Result<QByteArray> bytes = readWholeFile(pixPath);
    if (!bytes) {
        result.error = bytes.error();
        return result;
    }
    const FrameIndex index = indexFrames(bytes.value());
    if (index.frames.isEmpty()) {
        result.error = index.error;
        return result;
    }
    const QDir out(folder);
    if (!out.mkpath(QStringLiteral("."))) {
        result.error = QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder));
        return result;
    }

    Manifest manifest{QFileInfo(pixPath).fileName(), colours.source, {}};
    SetExportNamer namer(extensionFor(format));
    for (int k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        const IndexedImage image = readFramePixels(bytes.value(), frame);
        const QString name = namer.nameFor(frame.name, k);
        if (Status written = writeFrameImage(out.filePath(name), image, colours.table); !written) {
            result.error = written.error();
            break;
        }
        manifest.frames.append({k, frame.name, frame.rowLength, frame.height, name, pixelChecksum(image)});
        ++result.framesWritten;
    }
    if (Status written = writeManifest(out, manifest); !written && result.error.isEmpty())
        result.error = written.error();
    if (result.error.isEmpty() && !index.ok())
        result.error = QStringLiteral("%1 frames exported, then: %2").arg(index.frames.size()).arg(index.error);
    return result;
}

Result<TreeExport> exportTree(const QString& dir, const QString& outDir, const BatchColours& colours, PictureFormat format,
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
    for (int k = 0; k < files.size(); ++k) {
        if (progress)
            progress(k, report.files, files[k]);
        const FileExport file = exportPixFile(root.filePath(files[k]), out.filePath(files[k]), colours, format);
        report.frames += file.framesWritten;
        if (!file.error.isEmpty())
            report.failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(files[k]), file.error));
    }
    if (progress)
        progress(report.files, report.files, {});
    return report;
}

} // namespace quill
