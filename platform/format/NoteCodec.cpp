#include "platform/format/NoteCodec.hpp"

#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteChunks.hpp"
#include "platform/format/NoteReader.hpp"
#include "platform/format/PointCodec.hpp"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace pf::ink {
namespace {

using namespace chunks;

// Revision 2 added the page width chunk.
constexpr std::uint16_t kRevision = 2;

std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

int varintBytes(std::uint32_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// ---- Encoding -------------------------------------------------------------------------------

// Writes into a buffer that, when full, is handed to a sink and reused, so a note can be
// streamed out without being held whole. Each write is preceded by need(), which keeps room.
class Writer {
public:
    Writer(unsigned char* buffer, qsizetype capacity, const NoteCodec::Sink* sink)
        : buffer_(buffer), end_(buffer + capacity), p_(buffer), crcFrom_(buffer), sink_(sink) {}
    bool failed() const { return failed_; }
    bool full() const { return p_ == end_; }
    /// Room for `n` bytes written directly; commit() says where they ended.
    unsigned char* claim(qsizetype n) {
        need(n);
        return p_;
    }
    void commit(unsigned char* end) { p_ = end; }
    void need(qsizetype n) {
        if (end_ - p_ < n)
            drain();
    }
    void u8(std::uint8_t v) { *p_++ = v; }
    void u16(std::uint16_t v) {
        qToBigEndian(v, p_);
        p_ += 2;
    }
    void u32(std::uint32_t v) {
        qToBigEndian(v, p_);
        p_ += 4;
    }
    void f32(float v) { u32(bits(v)); }
    void varint(std::uint32_t v) {
        while (v >= 0x80) {
            *p_++ = std::uint8_t(v | 0x80);
            v >>= 7;
        }
        *p_++ = std::uint8_t(v);
    }
    void raw(const void* data, qsizetype n) {
        const auto* from = static_cast<const unsigned char*>(data);
        while (n > 0) {
            need(1);
            const qsizetype piece = std::min<qsizetype>(n, end_ - p_);
            std::memcpy(p_, from, std::size_t(piece));
            p_ += piece;
            from += piece;
            n -= piece;
        }
    }
    /// Starts a chunk of `length` data bytes; its CRC follows from what is written up to endChunk.
    void beginChunk(std::uint32_t type, std::int64_t length) {
        need(8);
        u32(std::uint32_t(length));
        crcFrom_ = p_;
        crc_ = 0;
        inChunk_ = true;
        u32(type);
    }
    void endChunk() {
        fold();
        inChunk_ = false;
        need(4);
        u32(crc_);
    }
    /// Hands the rest to the sink; true when every byte was taken.
    bool finish() {
        drain();
        return !failed_;
    }

private:
    void fold() {
        if (inChunk_)
            crc_ = Crc32c::update(crc_, QByteArrayView(crcFrom_, p_ - crcFrom_));
        crcFrom_ = p_;
    }
    void drain() {
        fold();
        // Without a sink the buffer was sized exactly, and need() asks for upper bounds only.
        if (sink_ && !failed_ && p_ != buffer_)
            failed_ = !(*sink_)(QByteArrayView(buffer_, p_ - buffer_));
        if (sink_)
            p_ = crcFrom_ = buffer_;
    }

    unsigned char* buffer_;
    unsigned char* end_;
    unsigned char* p_;
    unsigned char* crcFrom_;
    const NoteCodec::Sink* sink_;
    std::uint32_t crc_ = 0;
    bool inChunk_ = false;
    bool failed_ = false;
};

// How one stroke is written: its format and the bytes it takes.
struct StrokePlan {
    std::uint8_t format = 0;
    std::int64_t bytes = 0;
};

// A sealed stroke's format was found when it was sealed; any other stroke's points are checked.
std::optional<StrokePlan> planStroke(const StrokeToWrite& toWrite) {
    const Stroke& s = toWrite.stroke();
    const std::optional<std::uint8_t> format =
        toWrite.sealed() ? toWrite.sealed()->format() : NoteCodec::pointFormat(s);
    if (!format)
        return std::nullopt;
    const auto n = std::int64_t(s.points.size());
    return StrokePlan{*format,
                      4 + 4 + varintBytes(zigzag(s.view)) + 1 + varintBytes(std::uint32_t(n)) +
                          PointCodec::bytes(*format, n) +
                          (PointCodec::pressureMode(*format) == PointCodec::kPressureSame ? 4 : 0)};
}

// The points in batches that fit the writer's buffer.
void writePoints(Writer& w, const std::vector<InkPoint>& points, std::uint8_t format) {
    constexpr std::size_t kBatch = 1024;
    for (std::size_t i = 0; i < points.size();) {
        const std::size_t batchEnd = std::min(points.size(), i + kBatch);
        unsigned char* o = w.claim(qsizetype(kBatch * sizeof(InkPoint)));
        w.commit(PointCodec::encode(format, points, i, batchEnd, o));
        i = batchEnd;
    }
}

void writeStroke(Writer& w, const Stroke& s, std::uint8_t format) {
    w.need(4 + 4 + 5 + 1 + 5 + 4);
    w.f32(s.width);
    w.u32(s.color);
    w.varint(zigzag(s.view));
    w.u8(format);
    w.varint(std::uint32_t(s.points.size()));
    if (PointCodec::pressureMode(format) == PointCodec::kPressureSame)
        w.f32(s.points.empty() ? InkPoint{}.pressure : s.points.front().pressure);
    writePoints(w, s.points, format);
}

// The exact sizes of a note's chunks and how each stroke is written, after checking every limit.
struct NotePlan {
    QByteArray text;
    std::vector<std::uint8_t> formats;
    std::int64_t strokesBytes = 0;
    std::int64_t spacersBytes = 0;
    std::int64_t total = 0;
};

std::optional<NotePlan> planNote(const NoteContent& content, NoteCodec::Strokes strokes) {
    NotePlan plan;
    plan.text = content.text.toUtf8();
    if (plan.text.size() > NoteCodec::kMaxTextBytes ||
        paragraphs(QByteArrayView(plan.text)) > NoteCodec::kMaxParagraphs ||
        std::int64_t(strokes.size()) > NoteCodec::kMaxStrokes ||
        std::int64_t(content.spacers.size()) > NoteCodec::kMaxSpacers ||
        std::int64_t(content.unknown.size()) > NoteCodec::kMaxUnknownChunks ||
        (content.pageWidth != 0 && !isValidPageWidth(content.pageWidth)))
        return std::nullopt;
    plan.total = kSignatureBytes + kChunkOverhead + kHeadBytes + kChunkOverhead;
    if (content.pageWidth != 0)
        plan.total += kChunkOverhead + kPageWidthBytes;
    if (!plan.text.isEmpty())
        plan.total += kChunkOverhead + plan.text.size();
    if (!strokes.empty()) {
        plan.formats.reserve(strokes.size());
        plan.strokesBytes = varintBytes(std::uint32_t(strokes.size()));
        std::int64_t points = 0;
        for (const StrokeToWrite& s : strokes) {
            const std::optional<StrokePlan> stroke = planStroke(s);
            points += std::int64_t(s.stroke().points.size());
            if (!stroke || points > NoteCodec::kMaxPoints)
                return std::nullopt;
            plan.formats.push_back(stroke->format);
            plan.strokesBytes += stroke->bytes;
        }
        plan.total += kChunkOverhead + plan.strokesBytes;
    }
    if (!content.spacers.empty()) {
        plan.spacersBytes = varintBytes(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            if (!isFinite(bits(s.height)))
                return std::nullopt;
            plan.spacersBytes += varintBytes(zigzag(s.block)) + 4;
        }
        plan.total += kChunkOverhead + plan.spacersBytes;
    }
    for (const UnknownChunk& u : content.unknown) {
        if (!isValidType(u.type) || isCritical(u.type) || u.type == kPageWidth ||
            u.data.size() > NoteCodec::kMaxNoteBytes)
            return std::nullopt;
        plan.total += kChunkOverhead + u.data.size();
    }
    if (plan.total > NoteCodec::kMaxNoteBytes)
        return std::nullopt;
    return plan;
}

void writeNote(const NoteContent& content, NoteCodec::Strokes strokes, const NotePlan& plan,
               Writer& w) {
    w.need(kSignatureBytes);
    w.raw(kSignature, kSignatureBytes);
    w.beginChunk(kHead, kHeadBytes);
    w.need(kHeadBytes);
    w.u16(kRevision);
    w.u32(std::uint32_t(content.pageStyle));
    w.u32(std::uint32_t(content.view));
    w.u32(std::uint32_t(content.zoom));
    w.endChunk();
    if (!plan.text.isEmpty()) {
        w.beginChunk(kText, plan.text.size());
        w.raw(plan.text.constData(), plan.text.size());
        w.endChunk();
    }
    if (!strokes.empty()) {
        w.beginChunk(kStrokes, plan.strokesBytes);
        w.need(5);
        w.varint(std::uint32_t(strokes.size()));
        for (std::size_t i = 0; i < strokes.size() && !w.failed(); ++i)
            writeStroke(w, strokes[i].stroke(), plan.formats[i]);
        w.endChunk();
    }
    if (!content.spacers.empty()) {
        w.beginChunk(kSpacers, plan.spacersBytes);
        w.need(5);
        w.varint(std::uint32_t(content.spacers.size()));
        for (const Spacer& s : content.spacers) {
            w.need(9);
            w.varint(zigzag(s.block));
            w.f32(s.height);
        }
        w.endChunk();
    }
    if (content.pageWidth != 0) {
        w.beginChunk(kPageWidth, kPageWidthBytes);
        w.need(kPageWidthBytes);
        w.u32(std::uint32_t(content.pageWidth));
        w.endChunk();
    }
    for (const UnknownChunk& u : content.unknown) {
        w.beginChunk(u.type, u.data.size());
        w.raw(u.data.constData(), u.data.size());
        w.endChunk();
    }
    w.beginChunk(kTail, 0);
    w.endChunk();
}

std::vector<StrokeToWrite> strokesOf(const NoteContent& content) {
    return {content.strokes.begin(), content.strokes.end()};
}

} // namespace

std::optional<QByteArray> NoteCodec::encode(const NoteContent& content) {
    const std::vector<StrokeToWrite> strokes = strokesOf(content);
    const std::optional<NotePlan> plan = planNote(content, strokes);
    if (!plan)
        return std::nullopt;
    QByteArray out(qsizetype(plan->total), Qt::Uninitialized);
    Writer w(reinterpret_cast<unsigned char*>(out.data()), out.size(), nullptr);
    writeNote(content, strokes, *plan, w);
    Q_ASSERT(w.full());
    return out;
}

EncodeError NoteCodec::encode(const NoteContent& content, const Sink& sink) {
    return encode(content, strokesOf(content), sink);
}

EncodeError NoteCodec::encode(const NoteContent& content, Strokes strokes, const Sink& sink,
                              qsizetype pieceBytes) {
    const std::optional<NotePlan> plan = planNote(content, strokes);
    if (!plan)
        return EncodeError::Unencodable;
    // The writer asks for room by upper bounds, which kSinkPieceBytes covers, so a note that
    // fits in a piece with that to spare comes in one piece. Every byte is written before the
    // sink sees it: the buffer is left uninitialised.
    const auto capacity = qsizetype(std::min<std::int64_t>(plan->total + kSinkPieceBytes,
                                                           std::max(pieceBytes, kSinkPieceBytes)));
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(capacity));
    Writer w(buffer.get(), capacity, &sink);
    writeNote(content, strokes, *plan, w);
    return w.finish() ? EncodeError::None : EncodeError::SinkStopped;
}

std::optional<std::uint8_t> NoteCodec::pointFormat(const Stroke& s) {
    if (!isFinite(bits(s.width)) || std::int64_t(s.points.size()) > kMaxPointsPerStroke)
        return std::nullopt;
    const PointCodec::Summary summary = PointCodec::summarize(s.points);
    if (!summary.finite)
        return std::nullopt;
    const std::uint8_t pressure = summary.samePressure ? PointCodec::kPressureSame
                                  : PointCodec::pressuresInUnits(s.points)
                                      ? PointCodec::kPressureUnit
                                      : PointCodec::kPressureFloat;
    return PointCodec::format(summary.fixed ? PointCodec::kCoordFixed : PointCodec::kCoordFloat,
                              pressure);
}

std::optional<NoteContent> NoteCodec::decode(QByteArrayView bytes, DecodeError* error) {
    // The same reader as a stream's, given every byte in one piece.
    NoteReader reader;
    reader.feed(bytes);
    return reader.finish(error);
}

} // namespace pf::ink
