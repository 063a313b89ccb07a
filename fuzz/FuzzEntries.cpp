/*
 * Runs outside bytes through the program's readers and aborts at the first property of an answer
 * that does not hold. Where a reader can refuse, a refusal must carry a message; an accepted
 * answer is held to its size limits and then reached by a second route, such as reading it again,
 * locating it alone or writing it and reading it back, and the two are compared. Checks on sizes
 * come before the code that indexes by those sizes, so their order matters. The entries do not
 * depend on one another; the one thing kept between calls is a constant palette.
 */
#include "FuzzEntries.h"

#include "core/exchange/BmpImport.h"
#include "core/exchange/ImportPlan.h"
#include "core/exchange/Manifest.h"
#include "core/exchange/PictureColours.h"
#include "core/game/ConfigFile.h"
#include "core/game/SampleGame.h"
#include "core/pix/BmpWriter.h"
#include "core/pix/IndexedImage.h"
#include "core/pix/Palette.h"
#include "core/pix/PaletteFiles.h"
#include "core/pix/PixLayout.h"
#include "images/PictureImport.h"
#include "images/PngExchange.h"

#include <cstdio>
#include <cstdlib>

namespace quill::fuzz {

namespace {

// Frames above this are located and checked but their pixels are not copied:
// a damaged header may claim tens of megabytes, and the copy is the same code
// for every size.
constexpr qint64 kCopyLimit = qint64(1) << 20;

// Unlike assert, this stays in a build with NDEBUG defined. The text goes out first because
// abort() does not return.
void require(bool promise, const char* what)
{
    if (!promise) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

void pixReader(QByteArrayView bytes)
{
    // A failed index does not end the entry: frames found before the fault are still in the list,
    // and the loop below holds them to the same promises.
    const FrameIndex index = indexFrames(bytes);
    require(index.ok() || !index.error.isEmpty(), "a failed index says why");
    const QByteArray table = Palette::fromPaletteFile({}, PaletteKind::Default).colourTable();
    for (qsizetype k = 0; k < index.frames.size(); ++k) {
        const FrameLocation& frame = index.frames[k];
        require(frame.rowLength <= kMaxDimension && frame.height <= kMaxDimension, "dimensions within the limit");
        require(frame.pixelCount() <= kMaxFramePixels, "frame within the pixel limit");
        // The test of k == 0 comes first, so the frame before the first one is never asked for.
        require(k == 0 || frame.offset == index.frames[k - 1].nextOffset(), "frames follow one another");
        // Located by its offset alone, a frame must come out the same as when the index walked to
        // it.
        const LocateOutcome again = locateFrame(bytes, frame.offset);
        require(again.kind == LocateKind::Frame && again.frame.pixelOffset == frame.pixelOffset, "the locator agrees with the index");
        // The limit is 1,048,576 pixels and is itself still copied: a frame of 1024 x 1024 goes
        // on, one of 1025 x 1024 stops here. The checks above have already run for both.
        if (frame.pixelCount() > kCopyLimit)
            continue;
        const IndexedImage image = readFramePixels(bytes, frame);
        // Data that ends early must not shorten the picture, since the BMP size below is computed
        // from width and height.
        require(image.pixels.size() == frame.pixelCount(), "every pixel read or zero-filled");
        const QByteArray bmp = encodeBmp(image, table);
        // BMP rows are padded to a multiple of four bytes: a 5 x 2 picture takes 2 x 8 bytes after
        // the headers, not 10.
        require(bmp.size() == kBmpPixelDataOffset + bmpRowStride(image.width) * image.height, "BMP size as laid out");
    }
}

void paletteReader(QByteArrayView bytes)
{
    // The first byte serves twice, as palette data and as the gamma. Without the unsigned cast a
    // byte of 0xFF could be -1 where char is signed, and its remainder a negative gamma; now the
    // result lies in 0 to kMaxGamma.
    const int gamma = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]) % (kMaxGamma + 1);
    for (PaletteKind kind : {PaletteKind::Default, PaletteKind::Menu}) {
        // There is no refusal to handle here: a palette comes back whatever the bytes are, so the
        // promises concern the finished table.
        const QByteArray table = Palette::fromPaletteFile(bytes, kind).withGamma(gamma).colourTable();
        // 256 entries of four bytes. Checked before the loop, whose last access is 4 * 255 + 3 =
        // 1023.
        require(table.size() == kColourTableSize, "a table is always 1024 bytes");
        for (int k = 0; k < 256; ++k)
            require(table[4 * k + 3] == 0, "the fourth byte of each entry is 0");
    }
}

// One picture is reached by up to three routes: decoded from a view, decoded from an owned buffer,
// and read as rows straight from the file. The first is the reference for the other two, and its
// result then goes through the import plan.
void bmpDecoder(QByteArrayView bytes)
{
    const Result<IndexedImage> image = decodeIndexedBmp(bytes);
    // Read whole, the file's own buffer may become the pixels: the same picture, or the same refusal.
    const Result<IndexedImage> taken = decodeIndexedBmp(bytes.toByteArray());
    // Both readings must succeed with the same picture or both fail with the same message; one of
    // each breaks the promise.
    require(image ? taken && taken->width == image->width && taken->height == image->height && taken->pixels == image->pixels
                  : !taken && taken.error() == image.error(),
            "a file read whole decodes as its bytes in place do");
    // Rows sent from the file as they lie are the rows it decodes to, from
    // any start of it that holds its headers.
    const std::optional<StoredRows> rows = storedIndexedRows(bytes.first(std::min<qsizetype>(bytes.size(), 4096)), bytes.size());
    // This holds in one direction only: a picture may decode without its rows being usable as
    // stored, but not the reverse.
    require(!rows || image, "rows taken as stored only of a picture that decodes");
    if (rows) {
        require(rows->width == image->width && rows->height == image->height, "stored rows of the decoded size");
        // Decoded rows lie without padding, so row y starts at y * width; in the file its place is
        // whatever rowOffset(y) says.
        for (int y = 0; y < rows->height; ++y)
            require(bytes.sliced(rows->rowOffset(y), rows->width) == QByteArrayView(image->pixels).sliced(qsizetype(y) * rows->width, rows->width),
                    "a stored row is the decoded row");
    }
    if (!image) {
        require(!image.error().isEmpty(), "a refusal says why");
        return;
    }
    // The product is taken in 64 bits, so that a wrong size cannot overflow int and match by
    // accident.
    require(image->pixels.size() == qint64(image->width) * image->height, "pixels match the size");
    require(image->width <= kMaxDimension && image->height <= kMaxDimension && image->pixels.size() <= kMaxFramePixels,
            "decoded picture within the limits");
    // Only the indices are filled in and no game palette is passed, which leaves the size as the
    // thing the two plans below differ in.
    DecodedPicture picture;
    picture.indices = image.value();
    const ImportPlan sized = planImport(picture, QSize(image->width, image->height), std::nullopt, ImportChoice{});
    require(sized.action == ImportAction::Keep && sized.pixels().pixels == image->pixels, "a frame of its size takes it as read");
    // One column more is enough: a picture 13 wide offered to a frame 14 wide must be refused, not
    // stretched or padded.
    const ImportPlan wrong = planImport(picture, QSize(image->width + 1, image->height), std::nullopt, ImportChoice{});
    require(wrong.refusal == Refusal::SizeDiffers, "a picture of another size is refused");
}

void configReader(QByteArrayView bytes)
{
    // The parser answers with settings for whatever bytes it gets, so the lengths are checked
    // without a branch for refusals.
    const Settings settings = parseConfig(bytes.toByteArray());
    // Decoding never makes more characters than there were bytes.
    require(settings.carmaDir.size() <= kMaxDirBytes, "directory within its record");
    require(settings.param.size() <= kMaxParamBytes, "parameters within their record");
}

void pngChunks(QByteArrayView bytes)
{
    const Status whole = checkPngChunks(bytes);
    if (!whole) {
        require(!whole.error().isEmpty(), "a refusal says why");
        return;
    }
    // The PNG signature takes 8 bytes, then the chunk has 4 of length, 4 of type (at offset 12),
    // 13 of data and 4 of CRC: 33 in all.
    require(bytes.size() >= 33 && bytes.sliced(12, 4) == "IHDR", "an accepted file begins with its header chunk");
    // A CRC-32 catches every change of one byte, so a damaged header must be
    // refused, whatever else the file holds.
    QByteArray damaged = bytes.toByteArray();
    // Offset 20 lies in the height field, inside what the CRC covers. XOR with a value that is not
    // zero changes the byte whatever it held, and the copy keeps the caller's bytes as they were.
    damaged[20] = static_cast<char>(damaged[20] ^ 0x5A);
    require(!checkPngChunks(damaged), "a damaged header is refused");
    // 32 bytes leave out the last byte of the header's CRC.
    require(!checkPngChunks(bytes.first(32)), "a file cut inside its header is refused");
}

void pictureDecoder(QByteArrayView bytes)
{
    // Distinct colours, so that a picture in the game's palette is told apart
    // from one that only shares its grey.
    static const Palette game = Palette::fromPaletteFile(samplePaletteFile(false), PaletteKind::Default);
    const Result<DecodedPicture> picture = decodePicture(bytes);
    if (!picture) {
        require(!picture.error().isEmpty(), "a refusal says why");
        return;
    }
    const RgbImage look = picture->look();
    require(!look.isNull() && look.width <= kMaxDimension && look.height <= kMaxDimension &&
                look.pixelCount() <= kMaxFramePixels,
            "decoded picture within the limits");
    require(look.rgb.size() == 3 * look.pixelCount(), "three bytes for every pixel");
    // The target is the picture's own size, so a refusal cannot come from a size that differs.
    const ImportPlan plan = planImport(picture.value(), picture->size(), game, {});
    // Without indices there is nothing for the comparisons further down to work on, so this case
    // ends here.
    if (!picture->hasIndices()) {
        require(plan.fit == ColourFit::ColoursOnly && plan.action == ImportAction::Refuse,
                "colours alone are refused until the user says to match them");
        return;
    }
    const IndexedImage& indices = picture->indices;
    require(indices.width == look.width && indices.height == look.height && indices.pixels.size() == look.pixelCount(),
            "indices match the picture's size");
    // Two readings of the same bytes agree unless a decoder leaves pixels it
    // never wrote: those differ from one reading to the next.
    const Result<DecodedPicture> again = decodePicture(bytes);
    require(again && again->indices.pixels == indices.pixels, "both readings give the same indices");
    // Only this fit promises the same look: colouring the indices by the game's table must give
    // back the picture's own colours byte for byte. The other fits are left unchecked.
    if (plan.fit == ColourFit::Agree) {
        require(plan.action == ImportAction::Keep, "a picture in the game's colours keeps its indices");
        require(colouredBy(indices, game.colourTable()).rgb == look.rgb, "a picture in the game's colours looks the same by them");
    }
}

void manifest(QByteArrayView bytes)
{
    const Result<Manifest> decoded = decodeManifest(bytes);
    if (!decoded) {
        require(!decoded.error().isEmpty(), "a refusal says why");
        return;
    }
    for (const ManifestFrame& frame : decoded->frames) {
        // The name is later joined to a folder, so it must be a single path component: "a/b.png"
        // or ".." would lead out of the folder, and an empty name would mean the folder itself.
        require(!frame.file.isEmpty() && !frame.file.contains(QLatin1Char('/')) && !frame.file.contains(QLatin1Char('\\')) &&
                    frame.file != QLatin1String("..") && frame.file != QLatin1String("."),
                "every picture lies inside the manifest's folder");
        // A frame number stays below kMaxFrames, while a width or height may equal kMaxDimension
        // or be 0.
        require(frame.index >= 0 && frame.index < kMaxFrames && frame.width >= 0 && frame.width <= kMaxDimension &&
                    frame.height >= 0 && frame.height <= kMaxDimension,
                "frame numbers and sizes within the limits");
    }
    // What was accepted, written again, reads back the same.
    const Result<Manifest> again = decodeManifest(encodeManifest(decoded.value()));
    require(again.ok(), "a rewritten manifest is accepted");
    // The counts are compared here so that the loop below can use one index for both lists.
    require(again->pixFile == decoded->pixFile && again->colours == decoded->colours &&
                again->frames.size() == decoded->frames.size(),
            "a rewritten manifest keeps its header");
    for (qsizetype k = 0; k < again->frames.size(); ++k) {
        const ManifestFrame& a = again->frames[k];
        const ManifestFrame& b = decoded->frames[k];
        require(a.index == b.index && a.name == b.name && a.width == b.width && a.height == b.height && a.file == b.file &&
                    a.checksum == b.checksum,
                "a rewritten manifest keeps every frame");
    }
}

// Whatever a palette reader accepts holds 1 to 256 colours, and the same
// palette written again in that format reads back as the same colours.
void paletteFiles(QByteArrayView bytes)
{
    using Reader = Result<PaletteColours> (*)(QByteArrayView);
    using Writer = QByteArray (*)(const Palette&);
    // Lambdas without captures turn into plain function pointers, which lets writers with further
    // arguments stand in the same table as writeJascPalette.
    const std::pair<Reader, Writer> formats[] = {
        {readGimpPalette, [](const Palette& p) { return writeGimpPalette(p, QStringLiteral("fuzz")); }},
        {readAdobeColourTable, [](const Palette& p) { return writeAdobeColourTable(p); }},
        {readJascPalette, writeJascPalette},
    };
    // The same bytes go to each reader in turn; a refusal moves on to the next format instead of
    // ending the entry.
    for (const auto& [read, write] : formats) {
        const Result<PaletteColours> colours = read(bytes);
        if (!colours) {
            require(!colours.error().isEmpty(), "a refusal says why");
            continue;
        }
        require(!colours->colours.isEmpty() && colours->colours.size() <= 256, "1 to 256 colours");
        const Palette palette = toPalette(colours.value());
        // The comparison is between palettes, the form the writers take, and not between the two
        // colour lists.
        const Result<PaletteColours> again = read(write(palette));
        require(again.ok() && toPalette(again.value()) == palette, "written again, the palette reads back the same");
    }
}

} // namespace quill::fuzz
