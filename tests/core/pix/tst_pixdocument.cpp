#include "core/pix/PixDocument.h"
#include "core/pix/SystemFiles.h"
#include "support/Fixtures.h"
#include "support/MappedResidency.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

class TestPixDocument : public QObject {
    Q_OBJECT

private slots:
    void framesReadThroughTheIndex_data();
    void framesReadThroughTheIndex();
    void damagedFileOpensWithTheFramesBeforeTheDamage();
    void replacedFileShowsAsChanged();
    void aLockedFileIsIndexedWithoutHoldingItAll();
};

void TestPixDocument::framesReadThroughTheIndex_data()
{
    // The enum travels through the column as an int, which needs no meta-type declaration, and is
    // cast back when the document is opened.
    QTest::addColumn<int>("hold");
    QTest::newRow("a copy, as a window holds it") << int(DocumentBytes::Copied);
    QTest::newRow("mapped, as one command looks at it") << int(DocumentBytes::Mapped);
}

void TestPixDocument::framesReadThroughTheIndex()
{
    QFETCH(int, hold);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.PIX"));
    const QList<PixFrame> frames{test::patternFrame("A.PIX", 5, 3, 1), test::patternFrame("A.PIX", 5, 3, 2),
                                 test::patternFrame("WIDE.PIX", 37, 2, 3)};
    test::writeFileOrFail(path, encodePix(frames));

    const auto document = PixDocument::open(path, static_cast<DocumentBytes>(hold));
    QVERIFY2(document, qPrintable(document.error()));
    const PixDocument& doc = *document.value();
    QVERIFY(doc.complete());
    QCOMPARE(doc.frameCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const Result<IndexedImage> frame = doc.frame(k);
        QVERIFY(frame);
        QCOMPARE(frame->pixels, frames[k].image.pixels); // same-named frames each keep their own pixels
        QCOMPARE(doc.framePixels(k), QByteArrayView(frames[k].image.pixels));
    }
    QCOMPARE(doc.frameName(2), QStringLiteral("WIDE.PIX"));
    // The frames are 0 to 2, so 3 is the first number outside them and must give an error.
    QVERIFY(!doc.frame(3));
    QVERIFY(!doc.changedOnDisk());
}

void TestPixDocument::damagedFileOpensWithTheFramesBeforeTheDamage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CUT.PIX"));
    QByteArray bytes = encodePix({test::patternFrame("A.PIX", 4, 4, 1), test::patternFrame("B.PIX", 8, 8, 2)});
    // The cut falls inside the pixels of the second frame, so its header is whole and the index
    // still lists both frames.
    bytes.truncate(qsizetype(indexFrames(bytes).frames[1].pixelOffset) + 24); // 24 of its 64 pixels left
    test::writeFileOrFail(path, bytes);

    const auto document = PixDocument::open(path);
    QVERIFY(document);
    const PixDocument& doc = *document.value();
    QCOMPARE(doc.frameCount(), 2);
    QVERIFY(doc.framePixels(1).isEmpty()); // not all there: no view of bytes that do not exist
    const Result<IndexedImage> cut = doc.frame(1);
    QVERIFY(cut);
    QCOMPARE(cut->pixels.size(), 64);
    // The full read fills up what the file lacks: 24 pixels are real and the other 40 of the 64
    // are 0. The view above has no memory to do this in, so it stays empty.
    QVERIFY(cut->pixels.endsWith(QByteArray(40, '\0')));

    // A dimension no frame may have ends the index, and the reason is kept.
    QByteArray damaged = encodePix({test::patternFrame("A.PIX", 4, 4, 1), test::patternFrame("B.PIX", 2, 2, 2)});
    // The frame's offset points at its row length, high byte first. Setting that byte to FF turns
    // the width 00 02 into FF 02, which is 65282.
    const qint64 second = indexFrames(damaged).frames[1].offset;
    damaged[second] = '\xff';
    test::writeFileOrFail(path, damaged);
    const auto broken = PixDocument::open(path);
    QVERIFY(broken);
    QVERIFY(!broken.value()->complete());
    QCOMPARE(broken.value()->frameCount(), 1);
    // Asking for a frame that the index never reached returns the reason the index stopped, not
    // just a number out of range.
    QCOMPARE(broken.value()->frame(1).error(), broken.value()->index().error);
    QVERIFY(!broken.value()->index().error.isEmpty());
}

void TestPixDocument::replacedFileShowsAsChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.PIX"));
    const QByteArray bytes = encodePix({test::patternFrame("A.PIX", 4, 4, 1)});
    test::writeFileOrFail(path, bytes);
    const auto document = PixDocument::open(path);
    QVERIFY(document);

    // Same size, same content, renamed into place as every rewrite does.
    test::writeFileOrFail(path + QStringLiteral(".new"), bytes);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    // Neither the size nor the bytes differ, so comparing those would not be enough to notice the
    // change.
    QVERIFY(document.value()->changedOnDisk());
    // The open document goes on serving the frame it was opened with after its path has been given
    // to another file.
    QCOMPARE(document.value()->frame(0)->pixels, test::patternFrame("A.PIX", 4, 4, 1).image.pixels);
}

// A rewrite's index of a large mapped file is the index of its bytes, yet
// never holds much of them in memory at once, nor keeps any. How much at
// the most is the system's: a read may map in a whole block of the file's
// cache (a few MiB on some), so the bound is a quarter of the file.
void TestPixDocument::aLockedFileIsIndexedWithoutHoldingItAll()
{
    constexpr int kFrames = 8000;
    QList<PixFrame> frames;
    for (int k = 0; k < kFrames; ++k)
        frames.append(test::patternFrame("F" + QByteArray::number(k) + ".PIX", 64, 64, k));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MANY.PIX"));
    test::writeFileOrFail(path, encodePix(frames));
    const Result<FileBytes> file = FileBytes::open(path);
    QVERIFY(file.ok());
    if (!file->mapped() || !test::residentKiBAround(file->view().data()) || !test::restartPeakCount())
        QSKIP("no shared mappings whose pages can be counted here");

    const qint64 before = *test::statusKiB("VmRSS:");
    const PixDocument locked = PixDocument::lockedFile(path, file.value());
    const qint64 peak = *test::statusKiB("VmHWM:") - before;
    const qint64 resident = *test::residentKiBAround(file->view().data());
    const FrameIndex expected = indexFrames(file->view());
    QVERIFY(locked.complete());
    QCOMPARE(locked.frameCount(), kFrames);
    QCOMPARE(locked.index().frames.size(), expected.frames.size());
    for (qsizetype k = 0; k < expected.frames.size(); ++k) {
        QCOMPARE(locked.index().frames[k].name, expected.frames[k].name);
        QCOMPARE(locked.index().frames[k].pixelOffset, expected.frames[k].pixelOffset);
    }
    QVERIFY(locked.framePixels(kFrames - 1) == QByteArrayView(frames.last().image.pixels));
    QVERIFY2(peak <= file->view().size() / 4 / 1024, qPrintable(QStringLiteral("%1 KiB more held at the most").arg(peak)));
    QVERIFY2(resident <= kWriteStretch / 1024, qPrintable(QStringLiteral("%1 KiB of the mapping held").arg(resident)));
}

QTEST_GUILESS_MAIN(TestPixDocument)
#include "tst_pixdocument.moc"
