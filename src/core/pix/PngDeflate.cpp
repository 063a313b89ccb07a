/*
 * Compresses a frame's rows into one complete PNG IDAT chunk, with its length, type and CRC. The
 * rows are split into pieces that threads filter and deflate independently, each primed with the
 * filtered bytes before it so that matches can reach back across the cut. The pieces are then
 * joined behind one zlib header, and their checksums are combined rather than computed again.
 * Where libdeflate is built in, a frame that fits one piece goes through it first, and falls back
 * to the zlib path if that gives nothing. Compressor states are borrowed from shared spares
 * instead of being made for each piece.
 */
#include "core/pix/PngDeflate.h"

#include "core/pix/Spares.h"

#include <QThread>

#include <zlib.h>

#if defined(QUILLMARK_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quill {

namespace {

constexpr qint64 kWindow = 32 * 1024; // deflate's window: the most a piece can refer back
// Indexed by the value of PngFilter, so the enum's order and this table must agree.
constexpr char kFilterType[] = {0, 1, 2};

// The rows one piece deflates; those before it prime its window.
struct Piece {
    int firstRow = 0;
    int rowCount = 0;
};

// A filtered row is one byte longer than its pixels, for the filter type. At least one row is
// given even when a row exceeds the piece size, or the loop that cuts the pieces would not
// advance.
int rowsPerPiece(int width)
{
    return int(std::max<qint64>(1, kPngPieceBytes / (qint64(width) + 1)));
}

// Row y, or a copy of what the source holds of it padded with 0 bytes.
const unsigned char* rowAt(const PngRows& rows, int y, std::vector<unsigned char>& scratch)
{
    const qint64 begin = qint64(y) * rows.width;
    if (begin + rows.width <= rows.available)
        return reinterpret_cast<const unsigned char*>(rows.data) + begin;
    scratch.assign(size_t(rows.width), 0);
    // With width 10 and 25 bytes available, row 2 copies 5 bytes and keeps 5 zeros, and row 3 is
    // all zeros because the negative remainder is clamped to 0. The pointer returned may be into
    // `scratch`, so it holds only until the next call with the same buffer.
    const qint64 present = std::clamp<qint64>(rows.available - begin, 0, rows.width);
    if (present > 0)
        std::memcpy(scratch.data(), rows.data + begin, size_t(present));
    return scratch.data();
}

// Filtered rows [first, first + count) appended to `out`: each row's filter
// type, then its bytes.
void appendFiltered(const PngRows& rows, PngFilter filter, int first, int count, std::vector<unsigned char>& out)
{
    const size_t stride = size_t(rows.width) + 1;
    std::vector<unsigned char> scratch;
    std::vector<unsigned char> above(size_t(rows.width), 0);
    // A piece that starts mid-frame needs the real row above it; for row 0 the row above counts as
    // zeros, as PNG defines it.
    if (filter == PngFilter::Up && first > 0)
        std::memcpy(above.data(), rowAt(rows, first - 1, scratch), size_t(rows.width));
    size_t at = out.size();
    out.resize(at + stride * size_t(count));
    for (int y = first; y < first + count; ++y, at += stride) {
        const unsigned char* row = rowAt(rows, y, scratch);
        unsigned char* to = out.data() + at;
        to[0] = static_cast<unsigned char>(kFilterType[int(filter)]);
        switch (filter) {
        case PngFilter::None: std::memcpy(to + 1, row, size_t(rows.width)); break;
        case PngFilter::Sub:
            // The first pixel has no left neighbour and is stored as it is. Differences wrap
            // modulo 256, so 3 after 5 is stored as 254.
            to[1] = row[0];
            for (int x = 1; x < rows.width; ++x)
                to[1 + x] = static_cast<unsigned char>(row[x] - row[x - 1]);
            break;
        case PngFilter::Up:
            for (int x = 0; x < rows.width; ++x)
                to[1 + x] = static_cast<unsigned char>(row[x] - above[size_t(x)]);
            // Copied rather than kept as a pointer, since `row` may lie in `scratch`, which the
            // next rowAt overwrites.
            std::memcpy(above.data(), row, size_t(rows.width));
            break;
        }
    }
}

// A deflate state made once and reset for each piece: making one costs a
// few hundred kilobytes of allocations, which for a small frame took longer
// than its compression.
class Deflater {
public:
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }

    z_stream* ready(const PngCompression& compression)
    {
        const int strategy = compression.runLengthOnly ? Z_RLE : Z_DEFAULT_STRATEGY;
        // A reset keeps the level and strategy the stream was made with, so a change of either
        // needs a new stream.
        if (m_ready && (m_level != compression.level || m_strategy != strategy)) {
            deflateEnd(&m_stream);
            m_ready = false;
        }
        if (!m_ready) {
            m_stream = z_stream{};
            // The negative window bits ask for raw deflate with a 32 KiB window and no zlib header
            // or checksum; joinedChunk writes those once for all the pieces.
            if (deflateInit2(&m_stream, compression.level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
                return nullptr;
            m_ready = true;
            m_level = compression.level;
            m_strategy = strategy;
        } else if (deflateReset(&m_stream) != Z_OK) {
            return nullptr;
        }
        return &m_stream;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
    int m_level = 0;
    int m_strategy = 0;
};

struct DeflatedPiece {
    QByteArray bytes;
    uLong adler = 1; // of the piece's filtered bytes
    qint64 size = 0; // how many filtered bytes
    uLong crc = 0;   // of `bytes`
    bool ok = false;
};

// Runs `input` through the stream until the flush is complete, leaving in `out` just the bytes
// produced. False means zlib reported an error.
bool deflateAll(z_stream& stream, const unsigned char* input, qint64 size, int flush, QByteArray& out)
{
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = uInt(size);
    qint64 written = 0;
    out.resize(qsizetype(deflateBound(&stream, uLong(size)) + 16));
    for (;;) {
        // Set again on each round, because growing `out` may move its buffer.
        stream.next_out = reinterpret_cast<unsigned char*>(out.data() + written);
        stream.avail_out = uInt(out.size() - written);
        const int result = deflate(&stream, flush);
        written = out.size() - stream.avail_out;
        // A finishing flush is done at Z_STREAM_END. A sync flush is done only when output space
        // is left over, since a full buffer may mean that bytes are still pending.
        if (result == Z_STREAM_END || (result == Z_OK && stream.avail_out > 0 && stream.avail_in == 0))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
        out.resize(out.size() * 2);
    }
    out.resize(written);
    return true;
}

DeflatedPiece deflatePiece(const PngRows& rows, const PngCompression& compression, const Piece& piece, bool last)
{
    static Spares<Deflater> spares;
    DeflatedPiece result;
    const qint64 stride = qint64(rows.width) + 1;
    // Enough whole rows to fill the window, rounded up, but no more than exist. At width 99 a
    // filtered row is 100 bytes, so 328 rows give 32800 bytes, of which the last 32768 are used.
    const int primingRows = int(std::min<qint64>(piece.firstRow, (kWindow + stride - 1) / stride));
    std::vector<unsigned char> filtered;
    // The priming rows are filtered again here instead of being taken from the piece before, so no
    // piece waits for another.
    appendFiltered(rows, compression.filter, piece.firstRow - primingRows, primingRows + piece.rowCount, filtered);
    const qint64 primed = primingRows * stride;
    const unsigned char* own = filtered.data() + primed;
    result.size = qint64(filtered.size()) - primed;
    // Covers the piece's own bytes only; counting the priming rows too would spoil the combined
    // checksum.
    result.adler = adler32(1, own, uInt(result.size));

    // Must stay borrowed for as long as `stream` is in use, as that points into it.
    const auto deflater = spares.borrow();
    z_stream* stream = deflater->ready(compression);
    if (!stream)
        return result;
    const qint64 window = std::min(primed, kWindow);
    // The dictionary has to be set after the reset and before any input is deflated. The first
    // piece has nothing before it and skips this.
    if (window > 0 && deflateSetDictionary(stream, own - window, uInt(window)) != Z_OK)
        return result;
    // A sync flush ends on a byte boundary without marking the stream's end, so the pieces can be
    // laid end to end; only the last one closes the stream.
    if (!deflateAll(*stream, own, result.size, last ? Z_FINISH : Z_SYNC_FLUSH, result.bytes))
        return result;
    result.crc = crc32(0, reinterpret_cast<const Bytef*>(result.bytes.constData()), uInt(result.bytes.size()));
    result.ok = true;
    return result;
}

// Every piece deflated, on `threads` threads counting the caller's.
std::vector<DeflatedPiece> deflatePieces(const PngRows& rows, const PngCompression& compression, const std::vector<Piece>& pieces, int threads)
{
    std::vector<DeflatedPiece> done(pieces.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The shared counter gives each index to one thread, which writes only its own slot of
        // `done`. The vector has its full size beforehand, so no lock is needed.
        for (size_t k = next.fetch_add(1); k < pieces.size(); k = next.fetch_add(1))
            done[k] = deflatePiece(rows, compression, pieces[k], k + 1 == pieces.size());
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no thread to spare: those started and this one do it all
        }
    }
    work();
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (std::thread& helper : helpers)
        helper.join();
    return done;
}

void putBigEndian32(char* out, quint32 value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[i] = static_cast<char>(value & 0xFF);
}

// The zlib header: 32 KiB window, and a level hint that only says how hard
// the encoder tried (readers ignore it).
void putZlibHeader(char* out, int level)
{
    const int hint = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = unsigned(hint) << 6;
    // The two header bytes, read as a big-endian number, must be a multiple of 31. At level 6 the
    // flags start at 128; 30848 leaves 3, so 28 is added and the byte becomes 156. The addition is
    // at most 30 and stays below the hint bits.
    flg += (31 - (cmf * 256 + flg) % 31) % 31;
    out[0] = static_cast<char>(cmf);
    out[1] = static_cast<char>(flg);
}

QByteArray joinedChunk(const std::vector<DeflatedPiece>& pieces, int level)
{
    // The zlib header and the closing Adler-32 count as chunk data; the 12 bytes added below for
    // length, type and CRC do not.
    qint64 data = 2 + 4;
    for (const DeflatedPiece& piece : pieces)
        data += piece.bytes.size();
    QByteArray chunk(data + 12, Qt::Uninitialized);
    char* out = chunk.data();
    putBigEndian32(out, quint32(data));
    std::memcpy(out + 4, "IDAT", 4);
    putZlibHeader(out + 8, level);
    // A PNG chunk's CRC starts at its type, so this covers the 4 type bytes and the 2 header
    // bytes, but not the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out + 4), 6);
    uLong adler = 1;
    qint64 at = 10;
    for (const DeflatedPiece& piece : pieces) {
        std::memcpy(out + at, piece.bytes.constData(), size_t(piece.bytes.size()));
        at += piece.bytes.size();
        // The CRC runs over compressed bytes and the Adler-32 over filtered ones, so each is
        // combined with a different length. Both depend on the pieces being taken in order.
        crc = crc32_combine(crc, piece.crc, z_off_t(piece.bytes.size()));
        adler = adler32_combine(adler, piece.adler, z_off_t(piece.size));
    }
    putBigEndian32(out + at, quint32(adler));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out + at), 4);
    putBigEndian32(out + at + 4, quint32(crc));
    return chunk;
}

#if defined(QUILLMARK_HAVE_LIBDEFLATE)
// libdeflate compresses a small frame in half the time zlib takes at the
// same level, to files 5% smaller; but it makes whole streams only, with no
// flush to end a piece on, so it takes the frames of one piece. A
// compressor is made once for the level asked for and kept.
class WholeCompressor {
public:
    ~WholeCompressor() { libdeflate_free_compressor(m_compressor); }

    libdeflate_compressor* ready(int level)
    {
        if (m_compressor && m_level != level) {
            libdeflate_free_compressor(m_compressor);
            m_compressor = nullptr;
        }
        if (!m_compressor) {
            m_compressor = libdeflate_alloc_compressor(level);
            m_level = level;
        }
        return m_compressor;
    }

private:
    libdeflate_compressor* m_compressor = nullptr;
    int m_level = 0;
};

// Gives nullopt when no compressor can be had or nothing was produced, and the caller then goes on
// to zlib.
std::optional<QByteArray> wholeChunk(const PngRows& rows, const PngCompression& compression)
{
    static Spares<WholeCompressor> spares;
    const auto whole = spares.borrow();
    libdeflate_compressor* compressor = whole->ready(compression.level);
    if (!compressor)
        return std::nullopt;
    std::vector<unsigned char> filtered;
    appendFiltered(rows, compression.filter, 0, rows.height, filtered);
    const size_t bound = libdeflate_zlib_compress_bound(compressor, filtered.size());
    QByteArray chunk(qsizetype(bound) + 12, Qt::Uninitialized);
    char* out = chunk.data();
    // Written straight into its place, after the 8 bytes kept for length and type. libdeflate adds
    // the zlib header and Adler-32 itself, so only the chunk's own fields remain to be filled in.
    const size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out + 8, bound);
    if (size == 0)
        return std::nullopt;
    putBigEndian32(out, quint32(size));
    std::memcpy(out + 4, "IDAT", 4);
    putBigEndian32(out + 8 + size, quint32(crc32(0, reinterpret_cast<const Bytef*>(out + 4), uInt(size + 4))));
    // The buffer was sized for the worst case; 100 compressed bytes leave a chunk of 112.
    chunk.resize(qsizetype(size) + 12);
    return chunk;
}
#endif

} // namespace

Result<QByteArray> deflatedImageChunk(const PngRows& rows, const PngCompression& compression, int threads)
{
    if (rows.width <= 0 || rows.height <= 0)
        return Error{QStringLiteral("A frame of %1 x %2 pixels has no rows to compress.").arg(rows.width).arg(rows.height)};
    const int perPiece = rowsPerPiece(rows.width);
    std::vector<Piece> pieces;
    // The last piece takes what remains: 250 rows at 100 a piece give 100, 100 and 50.
    for (int y = 0; y < rows.height; y += perPiece)
        pieces.push_back({y, std::min(perPiece, rows.height - y)});
#if defined(QUILLMARK_HAVE_LIBDEFLATE)
    // Run-length-only requests stay with zlib, because wholeChunk passes on the level but not that
    // strategy.
    if (pieces.size() == 1 && !compression.runLengthOnly)
        if (std::optional<QByteArray> chunk = wholeChunk(rows, compression))
            return std::move(*chunk);
#endif
    // Zero or a negative count means one thread per core as Qt reports it. The clamp keeps at
    // least the caller and starts no more threads than there are pieces.
    const int wanted = threads > 0 ? threads : QThread::idealThreadCount();
    const std::vector<DeflatedPiece> done = deflatePieces(rows, compression, pieces, std::clamp(wanted, 1, int(pieces.size())));
    for (const DeflatedPiece& piece : done)
        if (!piece.ok)
            return Error{QStringLiteral("Not enough memory to compress a frame of %1 x %2 pixels.").arg(rows.width).arg(rows.height)};
    return joinedChunk(done, compression.level);
}

} // namespace quill
