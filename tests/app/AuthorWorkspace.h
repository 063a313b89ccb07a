/*
 * Sets up a throwaway folder with one PIX file and two pictures, so that each case can change
 * files without touching another's. Tests write short marks such as "@pix" in their arguments, and
 * resolve turns them into real paths in that folder. The images in memory stay at hand for
 * comparing with what a run leaves behind.
 */
#pragma once

#include "core/pix/BmpWriter.h"
#include "core/pix/Palette.h"
#include "core/pix/PixWriter.h"
#include "images/PngExchange.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>

namespace quill::test {

inline const QList<PixFrame> kFrames = {patternFrame("A.PIX", 8, 4), patternFrame("B.PIX", 5, 3, 1), patternFrame("C.PIX", 3, 2, 2)};
inline const IndexedImage kBricks = patternImage(9, 6, 5); // bricks.bmp
inline const IndexedImage kWall = patternImage(4, 7, 6);   // wall.png

inline QByteArray greyTable()
{
    return Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
}

// The files every case starts from: FILE.PIX of kFrames and two pictures in
// the grey colours of "no game known", whose indices are taken as they are.
struct Workspace {
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    QTemporaryDir dir;
    QString pix = dir.filePath(QStringLiteral("FILE.PIX"));
    // Only a path; the constructor makes no such file.
    QString out = dir.filePath(QStringLiteral("NEW.PIX"));

    Workspace()
    {
        writeFileOrFail(pix, encodePix(kFrames));
        writeFileOrFail(dir.filePath(QStringLiteral("bricks.bmp")), encodeBmp(kBricks, greyTable()));
        writeFileOrFail(dir.filePath(QStringLiteral("wall.png")), encodeIndexedPng(kWall, greyTable()).value());
    }

    // Works on its own copy of the list; arguments that are not marks pass unchanged.
    QStringList resolve(QStringList args) const
    {
        for (QString& arg : args) {
            if (arg == QLatin1String("@pix"))
                arg = pix;
            else if (arg == QLatin1String("@out"))
                arg = out;
            else if (arg == QLatin1String("@pic"))
                arg = dir.filePath(QStringLiteral("bricks.bmp"));
            else if (arg == QLatin1String("@pic2"))
                arg = dir.filePath(QStringLiteral("wall.png"));
        }
        return args;
    }

    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

} // namespace quill::test
