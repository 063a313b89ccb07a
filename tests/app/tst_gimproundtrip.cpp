/*
 * Exports the frame BRICKS.PIX from a sample texture file, has GIMP fill a small square of the
 * picture with white, imports the result and compares the frame's indices before and after. The
 * program under test is driven through runCli, while the comparison reads the PIX bytes directly.
 * Those bytes are kept from before the import, because the import changes the same file. Without
 * GIMP the test is skipped.
 */
#include "CliProcess.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PixLayout.h"
#include "support/Fixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::runCli;

// The read-me's first texture, as a modder makes it: out as an indexed PNG,
// painted in GIMP in Indexed mode, back in without --match.
class TestGimpRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void indexedPaintingComesBackAsItsIndices();
};

namespace {

// GIMP in batch mode: a 4 x 4 square at (8, 8) filled with white, saved as
// PNG the way File > Export does; in Indexed mode GIMP paints with the image's
// own colour map.
bool paintInGimp(const QString& gimp, const QString& in, const QString& out)
{
    // The two-string arg() fills all places in one pass, so a path that itself contains %2 is not
    // filled in again. The rectangle's 8 8 4 4 is x, y, width and height, so it covers columns and
    // rows 8 to 11.
    const QString script = QStringLiteral(
        "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
        "       (drawable (car (gimp-image-get-active-drawable image))))"
        "  (gimp-context-set-foreground '(255 255 255))"
        "  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 8 8 4 4)"
        "  (gimp-drawable-edit-fill drawable FILL-FOREGROUND)"
        "  (file-png-save-defaults RUN-NONINTERACTIVE image drawable \"%2\" \"%2\"))").arg(in, out);
    QProcess process;
    // The second -b ends GIMP once the script has run; without it the process would stay up until
    // the wait below gives out.
    process.start(gimp, {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-b"), script,
                         QStringLiteral("-b"), QStringLiteral("(gimp-quit 0)")});
    return process.waitForFinished(120000) && process.exitCode() == 0 && QFile::exists(out);
}

// Returns the first frame whose name matches exactly, or a default-constructed image if none does.
IndexedImage frameNamed(const QByteArray& pix, const char* name)
{
    const FrameIndex index = indexFrames(pix);
    for (const FrameLocation& frame : index.frames) {
        if (frame.name == name)
            return readFramePixels(pix, frame);
    }
    return {};
}

} // namespace

void TestGimpRoundTrip::indexedPaintingComesBackAsItsIndices()
{
    const QString gimp = QStandardPaths::findExecutable(QStringLiteral("gimp"));
    if (gimp.isEmpty())
        QSKIP("GIMP is not installed (package gimp)");
    QTemporaryDir work;
    const QString game = work.filePath(QStringLiteral("game"));
    QCOMPARE(runCli({QStringLiteral("make-sample"), game}).exitCode, 0);
    const QString pix = work.filePath(QStringLiteral("TEXTURES.PIX"));
    QVERIFY(QFile::copy(game + QStringLiteral("/data/pixelmap/TEXTURES.PIX"), pix));
    const QByteArray before = test::readFileOrFail(pix);
    const QString png = work.filePath(QStringLiteral("bricks.png"));
    QCOMPARE(runCli({QStringLiteral("export"), pix, QStringLiteral("BRICKS.PIX"), png, QStringLiteral("--game"), game}).exitCode, 0);
    const QString painted = work.filePath(QStringLiteral("bricks-gimp.png"));
    QVERIFY2(paintInGimp(gimp, png, painted), "GIMP did not paint and save the picture");

    const test::Run import = runCli({QStringLiteral("import"), pix, QStringLiteral("BRICKS.PIX"), painted, QStringLiteral("--game"), game});
    QVERIFY2(import.exitCode == 0, import.err.constData());
    const IndexedImage old = frameNamed(before, "BRICKS.PIX");
    const IndexedImage now = frameNamed(test::readFileOrFail(pix), "BRICKS.PIX");
    QCOMPARE(now.width, old.width);
    QCOMPARE(now.height, old.height);
    // White is checked as a colour because a palette may hold it at more than one index; outside
    // the square the index itself must match.
    const Palette palette = Palette::fromPaletteFile(test::readFileOrFail(game + QStringLiteral("/data/reg/palettes/drrender.pal")),
                                                     PaletteKind::Default);
    for (int y = 0; y < now.height; ++y) {
        for (int x = 0; x < now.width; ++x) {
            const bool inSquare = x >= 8 && x < 12 && y >= 8 && y < 12;
            if (inSquare)
                QCOMPARE(palette.colour(now.at(x, y)), (Rgb{255, 255, 255}));
            else
                QCOMPARE(now.at(x, y), old.at(x, y));
        }
    }
    // Another frame of the same file must come through the import with its pixels unchanged.
    QCOMPARE(frameNamed(test::readFileOrFail(pix), "CHECKER.PIX").pixels, frameNamed(before, "CHECKER.PIX").pixels);
}

QTEST_APPLESS_MAIN(TestGimpRoundTrip)
#include "tst_gimproundtrip.moc"
