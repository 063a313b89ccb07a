// The PNG encoder's pieces: a frame deflated on several threads must give the
// bytes it gives on one, and every reader must get the frame's indices back.
#include "core/pix/PixLayout.h"
#include "core/pix/PixWriter.h"
#include "core/pix/PngWriter.h"
#include "images/PngExchange.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#if defined(QUILLMARK_HAVE_LIBPNG)
#include <png.h>
#endif

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace quill;

namespace {

// A gradient whose every pixel has two bits of noise, as a game's textures
// have: it compresses to about a third, so pieces end mid-way through
// deflate's blocks and refer back across their borders.
IndexedImage textureLike(int width, int height, quint32 seed)
{
    // The seed makes the noise the same on every run. Indices run from 0 + 16 + 0 = 16 up to 199 +
    // 16 + 3 = 218, so index 0 never occurs; aCutFileGivesZeroRows relies on that to tell
    // filled-in zeros from the picture. At x = 17, y = 9 the gradient gives 2 + 1 + 16 = 19, and
    // the noise makes it 19 to 22. The width is widened before multiplying so that the byte count
    // is not worked out in int.
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\0')};
    QRandomGenerator noise(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[qsizetype(y) * width + x] = static_cast<char>((x / 8 + y / 8) % 200 + 16 + int(noise.bounded(4)));
    return image;
}

IndexedImage flat(int width, int height)
{
    IndexedImage image{width, height, QByteArray(qsizetype(width) * height, '\x2a')};
    return image;
}

QByteArray greyTable()
{
    // Four bytes an entry, the fourth left at zero. The ramp runs backwards, so entry 16 is grey
    // 239. As 255 - k never equals k, a reader that handed back grey levels in place of indices
    // could not pass the comparisons.
    QByteArray table(1024, '\0');
    for (int k = 0; k < 256; ++k)
        table[4 * k] = table[4 * k + 1] = table[4 * k + 2] = static_cast<char>(255 - k);
    return table;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    // The caller sees to it that four bytes stand at this offset. The cast to unsigned char
    // matters: a byte from 0x80 up would otherwise be sign-extended where char is signed, and its
    // set bits would overwrite the bytes already shifted in. 00 00 01 02 gives 258.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

QByteArray idatData(const QByteArray& png)
{
    QByteArray data;
    // Starts behind the 8-byte PNG signature. A chunk is 4 bytes of length, 4 of type, the data
    // and 4 of CRC, hence 12 + length to the next: IHDR, with 13 bytes of data, leads from 8 to
    // 33. The data of several IDAT chunks make up one zlib stream, so they are joined before
    // anything inflates them.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = bigEndian32(png, at);
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

QByteArray readWhole(const QString& path)
{
    // A file that cannot be opened comes back empty, which then fails as a picture in
    // indicesThroughQt rather than here.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Indices as Qt's PNG reader sees them.
QByteArray indicesThroughQt(const QByteArray& png, QSize& size)
{
    // QBuffer wants a byte array it may change, so it gets a copy of the const one, which has to
    // outlive the buffer.
    QByteArray copy = png;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QImage picture = QImageReader(&buffer, "png").read();
    // Set before the format is looked at, so a caller can compare the size even when no indices
    // come back. A picture Qt expanded to true colour counts as a failure, since its indices are
    // lost.
    size = picture.size();
    if (picture.format() != QImage::Format_Indexed8)
        return {};
    QByteArray indices;
    // Row by row, because QImage pads its scan lines to a multiple of four bytes: a row 333 wide
    // takes 336, and the three spare bytes must not get among the indices.
    for (int y = 0; y < picture.height(); ++y)
        indices.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
    return indices;
}

#if defined(QUILLMARK_HAVE_LIBPNG)
// The read position libpng's callback moves along. The bytes are borrowed and have to outlive the
// read.
struct MemoryRead {
    const QByteArray* bytes;
    qsizetype at = 0;
};

void readFromMemory(png_structp png, png_bytep to, png_size_t count)
{
    // libpng expects exactly the count it asked for, so a short read has to be an error. png_error
    // does not return: it jumps back to the setjmp in indicesThroughLibpng, and the copy below is
    // reached only when the bytes are there.
    auto* source = static_cast<MemoryRead*>(png_get_io_ptr(png));
    if (source->at + qsizetype(count) > source->bytes->size())
        png_error(png, "read past the end");
    std::memcpy(to, source->bytes->constData() + source->at, count);
    source->at += qsizetype(count);
}

// Indices as libpng reads them, with its CRC and Adler-32 checks on; empty
// when it refuses the file or it is not 8-bit indexed.
QByteArray indicesThroughLibpng(const QByteArray& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray indices;
    MemoryRead source{&file};
    // setjmp gives 0 on the first pass. An error in a later libpng call comes back here with
    // another value and takes the else branch, so both ways meet at the destroy call below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, readFromMemory);
        png_read_info(png, info);
        const auto width = png_get_image_width(png, info);
        const auto height = png_get_image_height(png, info);
        // No conversion is asked of libpng, so at 8 bits a palette row arrives as one index a
        // byte, exactly width bytes, and the rows can be packed without padding.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
            QByteArray rows(qsizetype(width) * qsizetype(height), '\0');
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, reinterpret_cast<png_bytep>(rows.data() + qsizetype(y) * width), nullptr);
            // Reads on to the end of the file, so damage behind the last row is found too. The
            // indices are handed over only after this has succeeded.
            png_read_end(png, nullptr);
            indices = rows;
        }
    } else {
        indices.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return indices;
}
#endif

} // namespace

// Test data columns hold their values in QVariant, which has to know these types before addColumn
// and QFETCH can use them.
Q_DECLARE_METATYPE(IndexedImage)
Q_DECLARE_METATYPE(PngCompression)

class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a private slot as a test; one ending in _data fills the table for the slot of
    // the same name, which then runs once for each row.
    void theSameBytesOnAnyThreadCount_data();
    void theSameBytesOnAnyThreadCount();
    void readersGetTheIndicesBack_data();
    void readersGetTheIndicesBack();
    void pillowGetsTheIndicesBack();
    void gimpGetsTheIndicesBack();
    void aCutFileGivesZeroRows();
    void threadsThatEndAtOnceLeaveTheStatesWhole();
    void framesWithoutPixelsAreRefused();
};

void TestPngWriter::theSameBytesOnAnyThreadCount_data()
{
    // A new row has to be large enough for the check on kPngPieceBytes in the test. Of the rows
    // with fixed sizes the 900 x 300 one is the smallest, with 901 * 300 = 270300 filtered bytes,
    // so it is the first to fail if the piece size is raised.
    QTest::addColumn<IndexedImage>("image");
    QTest::addColumn<PngCompression>("compression");
    QTest::newRow("texture-like, many pieces, the default compression") << textureLike(1500, 400, 1) << PngCompression{};
    QTest::newRow("pieces not a multiple of the rows") << textureLike(1000, 397, 2) << PngCompression{};
    QTest::newRow("Up filter refers to the row above a piece") << textureLike(700, 600, 3) << PngCompression{6, PngFilter::Up, false};
    QTest::newRow("no filter, level 9") << textureLike(900, 300, 4) << PngCompression{9, PngFilter::None, false};
    QTest::newRow("run lengths only") << textureLike(800, 400, 5) << PngCompression{6, PngFilter::Sub, true};
    QTest::newRow("flat frame, pieces of back references") << flat(2048, 512) << PngCompression{3, PngFilter::Sub, false};
    QTest::newRow("widest rows, a few per piece") << textureLike(kMaxDimension, 40, 6) << PngCompression{};
}

void TestPngWriter::theSameBytesOnAnyThreadCount()
{
    QFETCH(IndexedImage, image);
    QFETCH(PngCompression, compression);
    // The fixture must span pieces, or there is nothing to join.
    QVERIFY(qint64(image.width + 1) * image.height > 2 * kPngPieceBytes);
    PngOptions options;
    options.compression = compression;
    // One thread gives the reference; the thread counts below change nothing else in the options,
    // so a difference can only come from how the work was shared out.
    options.threads = 1;
    const Result<QByteArray> alone = encodeIndexedPngFile(image, greyTable(), options);
    QVERIFY2(alone.ok(), qPrintable(alone.error()));
    for (const int threads : {2, 3, 8}) {
        options.threads = threads;
        const Result<QByteArray> shared = encodeIndexedPngFile(image, greyTable(), options);
        QVERIFY2(shared.ok(), qPrintable(shared.error()));
        QVERIFY2(shared.value() == alone.value(), qPrintable(QStringLiteral("%1 threads wrote other bytes").arg(threads)));
    }
    // The joined stream is one zlib stream: zlib's own inflate, which checks
    // the Adler-32, takes it whole.
    const QByteArray stream = idatData(alone.value());
    // A filtered row is one byte for the filter and then width index bytes, so 1500 x 400 needs
    // 1501 * 400 = 600400. The buffer is exactly that: a longer stream makes uncompress fail, a
    // shorter one is caught by the size it reports back.
    QByteArray filtered(qint64(image.width + 1) * image.height, '\0');
    uLongf size = uLongf(filtered.size());
    QCOMPARE(uncompress(reinterpret_cast<Bytef*>(filtered.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())), Z_OK);
    QCOMPARE(qint64(size), qint64(filtered.size()));
    // The first byte of a row names its filter. It is compared with the enum's number, so
    // PngFilter's values have to be the bytes that stand in the file. This also shows that the
    // chosen filter is used for every row, those at the start of a piece included.
    for (int y = 0; y < image.height; ++y)
        QCOMPARE(int(filtered[qint64(y) * (image.width + 1)]), int(compression.filter));
}

void TestPngWriter::readersGetTheIndicesBack_data()
{
    // Shapes at the edges: a single row has no row above it, a single column has as many filter
    // bytes as indices, and a width of 333 gives Qt's rows padding that has to be dropped.
    QTest::addColumn<IndexedImage>("image");
    QTest::addColumn<int>("threads");
    QTest::newRow("one piece, one thread") << textureLike(64, 64, 7) << 1;
    QTest::newRow("many pieces, four threads") << textureLike(2000, 700, 8) << 4;
    QTest::newRow("odd width, many pieces, three threads") << textureLike(333, 1999, 9) << 3;
    QTest::newRow("one row") << textureLike(5000, 1, 10) << 4;
    QTest::newRow("one column") << textureLike(1, 3000, 11) << 4;
}

void TestPngWriter::readersGetTheIndicesBack()
{
    QFETCH(IndexedImage, image);
    QFETCH(int, threads);
    PngOptions options;
    options.threads = threads;
    const Result<QByteArray> png = encodeIndexedPngFile(image, greyTable(), options);
    QVERIFY2(png.ok(), qPrintable(png.error()));
    // Checked ahead of the readers, so that a wrong checksum is reported as such and not as a
    // picture that would not load.
    QVERIFY2(checkPngChunks(png.value()).ok(), "a chunk fails its checksum");
    QSize size;
    const QByteArray viaQt = indicesThroughQt(png.value(), size);
    QCOMPARE(size, QSize(image.width, image.height));
    QVERIFY(viaQt == image.pixels);
#if defined(QUILLMARK_HAVE_LIBPNG)
    QVERIFY(indicesThroughLibpng(png.value()) == image.pixels);
#else
    // Comes after the checks through Qt, so those have already passed when the row is reported as
    // skipped.
    QSKIP("libpng's headers (libpng-dev) were not found when this test was built: read through Qt only");
#endif
}

void TestPngWriter::pillowGetsTheIndicesBack()
{
#ifdef Q_OS_WIN
    QSKIP("Pillow is read through Debian's /usr/bin/python3: a Linux program, not one this Windows build can run");
#endif
    const QString python = QStringLiteral("/usr/bin/python3");
    // The import is tried in a process of its own: a Python without PIL ends with a code other
    // than 0, and the test is skipped instead of failing.
    if (!QFile::exists(python) || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}) != 0)
        QSKIP("Python with PIL (Debian's python3-pil) is not installed");
    QTemporaryDir dir;
    const IndexedImage image = textureLike(1200, 500, 12);
    PngOptions options;
    options.threads = 4;
    // Index 20 is among those textureLike draws, so the transparent entry is one the picture uses.
    // Transparency must leave the indices as they are, which the last comparison shows.
    options.transparentIndex = 20;
    const QString png = dir.filePath(QStringLiteral("frame.png"));
    const QString raw = dir.filePath(QStringLiteral("frame.raw"));
    QFile out(png);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(encodeIndexedPngFile(image, greyTable(), options).value());
    // Closed before Python starts, so that the last buffered bytes are in the file it opens.
    out.close();
    // With -c the arguments after the script begin at sys.argv[1], here the PNG, then the raw
    // file. Pillow gives the transparency as a plain number when one entry is fully transparent
    // and the others opaque. A failed assertion ends Python with a code other than 0. In mode P
    // tobytes gives one index a byte without padding.
    const QString script = QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                          "assert im.mode == 'P' and im.size == (1200, 500), (im.mode, im.size)\n"
                                          "assert im.info.get('transparency') == 20, im.info.get('transparency')\n"
                                          "open(sys.argv[2], 'wb').write(im.tobytes())\n");
    QProcess pillow;
    // Python's own message then shows in the test's output, which the exit code alone would not
    // explain.
    pillow.setProcessChannelMode(QProcess::ForwardedChannels);
    pillow.start(python, {QStringLiteral("-c"), script, png, raw});
    QVERIFY(pillow.waitForFinished(60000));
    QCOMPARE(pillow.exitCode(), 0);
    QFile back(raw);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QVERIFY(back.readAll() == image.pixels);
}

// GIMP loads the file as an indexed picture and saves it again as indexed
// PNG; Qt then reads GIMP's file, which must hold the frame's indices.
void TestPngWriter::gimpGetsTheIndicesBack()
{
#ifdef Q_OS_WIN
    QSKIP("GIMP is run as Debian installs it, /usr/bin/gimp-console: a Linux program, not one this Windows build can run");
#endif
    const QString gimp = QStringLiteral("/usr/bin/gimp-console");
    if (!QFile::exists(gimp))
        QSKIP("GIMP (Debian's gimp, /usr/bin/gimp-console) is not installed");
    QTemporaryDir dir;
    const IndexedImage image = textureLike(700, 500, 14);
    PngOptions options;
    options.threads = 4;
    const QString in = dir.filePath(QStringLiteral("frame.png"));
    const QString out = dir.filePath(QStringLiteral("again.png"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encodeIndexedPngFile(image, greyTable(), options).value());
    file.close();
    // Saves only if GIMP holds the picture as indexed; otherwise no second file appears, and the
    // check for it below fails. Both paths go in with one arg call, so a percent sign in the first
    // is not taken for a place to put the second.
    const QString script = QStringLiteral("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
                                          " (layer (car (gimp-image-get-active-layer image))))"
                                          " (if (= (car (gimp-image-base-type image)) INDEXED)"
                                          " (file-png-save2 RUN-NONINTERACTIVE image layer \"%2\" \"%2\" 0 9 0 0 0 0 0 0 0)))")
                               .arg(in, out);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path()); // GIMP's settings go there, not the user's
    process.setProcessEnvironment(environment);
    // Without window, data files or fonts, to start quickly. The second batch command is needed:
    // GIMP would otherwise stay running after the script, and the wait would end in a timeout.
    process.start(gimp, {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-b"), script, QStringLiteral("-b"),
                         QStringLiteral("(gimp-quit 0)")});
    QVERIFY(process.waitForFinished(200000));
    QVERIFY2(QFile::exists(out), "GIMP did not load the file as an indexed picture");
    QSize size;
    const QByteArray back = indicesThroughQt(readWhole(out), size);
    QCOMPARE(size, QSize(image.width, image.height));
    QVERIFY(back == image.pixels);
}

void TestPngWriter::aCutFileGivesZeroRows()
{
    const IndexedImage image = textureLike(900, 400, 13);
    const QByteArray pix = encodePix({{"CUT.PIX", image}});
    // Located in the whole file; the same location is then used on the cut one, which still has
    // the header and name in front of the pixels.
    const FrameLocation frame = firstFrame(pix).value();
    // Cut inside a row, pieces after the cut all zeros.
    const QByteArray cut = pix.left(frame.pixelOffset + qint64(image.width) * 150 + 37);
    const Result<QByteArray> png = encodeIndexedPngFrame(cut, frame, greyTable());
    QVERIFY2(png.ok(), qPrintable(png.error()));
    QSize size;
    const QByteArray back = indicesThroughQt(png.value(), size);
    QCOMPARE(size, QSize(image.width, image.height));
    QVERIFY(back == readFramePixels(cut, frame).pixels);
    QVERIFY(back.left(image.width * 150 + 37) == image.pixels.left(image.width * 150 + 37));
    QVERIFY(back.mid(image.width * 150 + 37) == QByteArray(back.size() - image.width * 150 - 37, '\0'));
}

void TestPngWriter::framesWithoutPixelsAreRefused()
{
    // Two refusals with their own messages: a width of zero, and a 4 x 4 frame that brings 15
    // bytes where 16 are needed.
    const QByteArray table = greyTable();
    const Result<QByteArray> empty = encodeIndexedPngFile(IndexedImage{0, 5, {}}, table);
    QVERIFY(!empty.ok());
    QVERIFY(empty.error().contains(QLatin1String("0 x 5")));
    const Result<QByteArray> unfilled = encodeIndexedPngFile(IndexedImage{4, 4, QByteArray(15, '\0')}, table);
    QVERIFY(!unfilled.ok());
    QVERIFY(unfilled.error().contains(QLatin1String("do not fill")));
}

// Set exports start workers that encode a few frames and end. A deflate state
// a thread keeps for itself is torn down as it ends, and MinGW's runtime frees
// such a state's storage first: whoever is handed that memory next has it
// written over, and the heap is soon corrupt. Here each thread ends after one
// frame while another thread takes and scribbles on small blocks.
void TestPngWriter::threadsThatEndAtOnceLeaveTheStatesWhole()
{
    const IndexedImage image = textureLike(64, 64, 7);
    PngOptions options;
    options.threads = 1;
    const Result<QByteArray> expected = encodeIndexedPngFile(image, greyTable(), options);
    QVERIFY2(expected.ok(), qPrintable(expected.error()));
    std::atomic<bool> done{false};
    std::thread scribbler([&] {
        // Sizes go 16, 32 and so on to 1024, then 1024 % 1024 + 16 starts again at 16. The
        // volatile pointer keeps the compiler from dropping writes to a block nobody reads.
        for (size_t size = 16; !done.load(); size = size % 1024 + 16) {
            volatile char* block = new char[size];
            for (size_t at = 0; at < size; at += 8)
                block[at] = '\x5a';
            delete[] block;
        }
    });
    // Workers only count what went wrong; the comparison is made on the test's own thread once
    // they have ended.
    std::atomic<int> differing{0};
    // New threads in each round, 60 * 8 = 480 in all, since it is a thread's end that is being
    // tried and a reused thread would not come to it.
    for (int round = 0; round < 60; ++round) {
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&] {
                const Result<QByteArray> png = encodeIndexedPngFile(image, greyTable(), options);
                if (!png.ok() || png.value() != expected.value())
                    ++differing;
            });
        for (std::thread& worker : workers)
            worker.join();
    }
    // The scribbler is stopped and joined before the comparison, because a failing QCOMPARE
    // returns at once and destroying a thread still joinable ends the program.
    done = true;
    scribbler.join();
    QCOMPARE(differing.load(), 0);
}

// No window system is needed: QImage works without one, and an application object without a GUI is
// enough for QProcess.
QTEST_GUILESS_MAIN(TestPngWriter)
#include "tst_pngwriter.moc"
