#include "platform/format/NoteReader.hpp"

#include "platform/format/ByteReader.hpp"
#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteChunks.hpp"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace pf::ink {
namespace {

using namespace chunks;

ByteReader readerOf(QByteArrayView data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    return ByteReader(p, p + data.size());
}

DecodeError readHead(QByteArrayView data, NoteContent& note) {
    ByteReader r = readerOf(data);
    r.u16(); // the writer's revision: for diagnosis only
    note.pageStyle = std::int32_t(r.u32());
    note.view = std::int32_t(r.u32());
    note.zoom = std::int32_t(r.u32());
    return DecodeError::None;
}

DecodeError readText(QByteArrayView data, NoteContent& note) {
    if (paragraphs(data) > NoteCodec::kMaxParagraphs)
        return DecodeError::TooLarge;
    // A leading BOM is text like any other: keep it as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    note.text = decoder.decode(data);
    return decoder.hasError() ? DecodeError::BadChunkData : DecodeError::None;
}

DecodeError readSpacers(QByteArrayView data, NoteContent& note) {
    ByteReader r = readerOf(data);
    const std::uint32_t count = r.varint();
    if (r.failed())
        return DecodeError::BadChunkData;
    if (count > NoteCodec::kMaxSpacers)
        return DecodeError::TooLarge;
    if (std::int64_t(count) * 5 > r.remaining())
        return DecodeError::BadChunkData;
    note.spacers.resize(count);
    for (Spacer& s : note.spacers) {
        s.block = unzigzag(r.varint());
        s.height = r.f32();
    }
    return !r.failed() && r.atEnd() ? DecodeError::None : DecodeError::BadChunkData;
}

DecodeError readPageWidth(QByteArrayView data, NoteContent& note) {
    const std::uint32_t width = qFromBigEndian<std::uint32_t>(data.data());
    if (!isValidPageWidth(width))
        return DecodeError::BadChunkData;
    note.pageWidth = std::int32_t(width);
    return DecodeError::None;
}

// Whether a chunk was seen before, marking it seen.
bool again(bool& seen) {
    return std::exchange(seen, true);
}

} // namespace

bool NoteReader::feed(QByteArrayView piece) {
    return feed(piece, QByteArray());
}

bool NoteReader::feed(const QByteArray& piece) {
    return feed(QByteArrayView(piece), piece);
}

bool NoteReader::feed(QByteArrayView piece, const QByteArray& keep) {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    auto n = std::size_t(piece.size());
    total_ += std::int64_t(n);
    while (n > 0 && step_ != Step::Stopped) {
        std::size_t used = n;
        switch (step_) {
        case Step::Signature:
            used = readSignature(p, n);
            break;
        case Step::ChunkStart:
        case Step::PastLimit:
            used = readChunkStart(p, n);
            break;
        case Step::Data:
            used = readData(p, n, keep);
            break;
        case Step::Checksum:
            used = readChecksum(p, n);
            break;
        case Step::End:
            stop(DecodeError::BadLayout); // bytes after the end chunk
            break;
        case Step::Stopped:
            break;
        }
        p += used;
        n -= used;
        // A note that has its signature is refused by its size before anything in it.
        if (step_ != Step::Signature && total_ > NoteCodec::kMaxNoteBytes)
            stop(DecodeError::TooLarge);
    }
    return step_ != Step::Stopped;
}

std::optional<NoteContent> NoteReader::finish(DecodeError* error) {
    DecodeError e = error_;
    if (e != DecodeError::NotANote && e != DecodeError::UnsupportedVersion &&
        total_ > NoteCodec::kMaxNoteBytes)
        e = DecodeError::TooLarge;
    else if (e == DecodeError::None && total_ > 0 && step_ != Step::End)
        e = DecodeError::Truncated;
    if (error)
        *error = e;
    if (e != DecodeError::None)
        return std::nullopt;
    return std::move(note_);
}

// Up to `want` bytes of the frame: a pointer to them once all have arrived, read from the piece
// when it holds them, else gathered across pieces.
const unsigned char* NoteReader::frame(const unsigned char* p, std::size_t n, std::size_t want,
                                       std::size_t& used) {
    if (framed_ == 0 && n >= want) {
        used = want;
        return p;
    }
    used = std::min(n, want - framed_);
    std::memcpy(frame_ + framed_, p, used);
    framed_ += used;
    if (framed_ < want)
        return nullptr;
    framed_ = 0;
    return frame_;
}

// Another first seven bytes are no note, whether or not the rest arrive.
std::size_t NoteReader::readSignature(const unsigned char* p, std::size_t n) {
    std::size_t used = 0;
    while (used < n) {
        const std::size_t at = framed_++;
        if (p[used++] != kSignature[at]) {
            stop(at + 1 < kSignatureBytes ? DecodeError::NotANote
                                          : DecodeError::UnsupportedVersion);
            break;
        }
        if (at + 1 == kSignatureBytes) {
            framed_ = 0;
            step_ = Step::ChunkStart;
            break;
        }
    }
    return used;
}

// A chunk's length and type. A length beyond the limit is refused once the 12 bytes the
// smallest chunk takes have arrived; before that, the note is only cut short.
std::size_t NoteReader::readChunkStart(const unsigned char* p, std::size_t n) {
    std::size_t used = 0;
    if (step_ == Step::PastLimit) {
        const unsigned char* rest = frame(p, n, 4, used);
        if (rest)
            stop(DecodeError::TooLarge);
        return used;
    }
    const unsigned char* start = frame(p, n, 8, used);
    if (!start)
        return used;
    length_ = qFromBigEndian<std::uint32_t>(start);
    type_ = qFromBigEndian<std::uint32_t>(start + 4);
    if (length_ > NoteCodec::kMaxNoteBytes) {
        step_ = Step::PastLimit;
        return used;
    }
    crc_ = Crc32c::of(QByteArrayView(start + 4, 4));
    beginChunk();
    return used;
}

// What the chunk will be found to be, as far as its type and length tell: a finding is only
// reported when the chunk has arrived whole (else the note is cut short) and its checksum
// matches (else it is damaged), and an invalid type is reported before a checksum.
void NoteReader::beginChunk() {
    left_ = length_;
    verdict_ = DecodeError::None;
    use_ = Use::Check;
    gathered_.clear();
    whole_ = {};
    if (!isValidType(type_)) {
        verdict_ = DecodeError::BadChunkType;
    } else if (!seenHead_ && type_ != kHead) {
        verdict_ = DecodeError::BadLayout;
    } else {
        switch (type_) {
        case kHead:
            verdict_ = again(seenHead_)        ? DecodeError::BadLayout
                       : length_ != kHeadBytes ? DecodeError::BadChunkData
                                               : DecodeError::None;
            break;
        case kText:
            verdict_ = again(seenText_)                     ? DecodeError::BadLayout
                       : length_ > NoteCodec::kMaxTextBytes ? DecodeError::TooLarge
                                                            : DecodeError::None;
            break;
        case kStrokes:
            if (again(seenStrokes_))
                verdict_ = DecodeError::BadLayout;
            else
                strokes_.emplace(note_.strokes, length_);
            use_ = Use::Strokes;
            break;
        case kSpacers:
            verdict_ = again(seenSpacers_) ? DecodeError::BadLayout : DecodeError::None;
            break;
        case kPageWidth:
            verdict_ = again(seenPageWidth_)        ? DecodeError::BadLayout
                       : length_ != kPageWidthBytes ? DecodeError::BadChunkData
                                                    : DecodeError::None;
            break;
        case kTail:
            verdict_ = length_ != 0 ? DecodeError::BadChunkData : DecodeError::None;
            break;
        default:
            verdict_ = isCritical(type_) ? DecodeError::UnknownCritical
                       : std::int64_t(note_.unknown.size()) >= NoteCodec::kMaxUnknownChunks
                           ? DecodeError::TooLarge
                           : DecodeError::None;
        }
        if (use_ == Use::Check && verdict_ == DecodeError::None && type_ != kTail)
            use_ = Use::Gather;
    }
    step_ = length_ == 0 ? Step::Checksum : Step::Data;
}

std::size_t NoteReader::readData(const unsigned char* p, std::size_t n, const QByteArray& keep) {
    const auto take = std::size_t(std::min<std::int64_t>(std::int64_t(n), left_));
    // An invalid type is reported before the checksum, which it needs no longer. The strokes
    // reader checksums the strokes as it decodes them.
    if (verdict_ == DecodeError::None && use_ == Use::Strokes) {
        strokes_->read(p, take, keep);
    } else if (verdict_ != DecodeError::BadChunkType) {
        crc_ = Crc32c::update(crc_, QByteArrayView(p, qsizetype(take)));
    }
    if (verdict_ == DecodeError::None) {
        if (use_ == Use::Gather) {
            // A chunk whose data and checksum are all in this piece is read from it.
            if (left_ == length_ && n >= take + 4)
                whole_ = QByteArrayView(p, qsizetype(take));
            else
                gathered_.append(reinterpret_cast<const char*>(p), qsizetype(take));
        }
    }
    left_ -= std::int64_t(take);
    if (left_ == 0)
        step_ = Step::Checksum;
    return take;
}

std::size_t NoteReader::readChecksum(const unsigned char* p, std::size_t n) {
    std::size_t used = 0;
    if (const unsigned char* crc = frame(p, n, 4, used))
        endChunk(qFromBigEndian<std::uint32_t>(crc));
    return used;
}

void NoteReader::endChunk(std::uint32_t crc) {
    if (verdict_ == DecodeError::BadChunkType)
        return stop(verdict_);
    DecodeError strokes = DecodeError::None;
    if (verdict_ == DecodeError::None && use_ == Use::Strokes) {
        strokes = strokes_->finish();
        crc_ = Crc32c::join(crc_, strokes_->checksum(), Crc32c::lengthShift(length_));
        strokes_.reset();
    }
    if (crc != crc_)
        return stop(DecodeError::BadChecksum);
    if (verdict_ != DecodeError::None)
        return stop(verdict_);
    const QByteArrayView data = whole_.data() ? whole_ : QByteArrayView(gathered_);
    DecodeError e = DecodeError::None;
    switch (type_) {
    case kHead:
        e = readHead(data, note_);
        break;
    case kText:
        e = readText(data, note_);
        break;
    case kStrokes:
        e = strokes;
        break;
    case kSpacers:
        e = readSpacers(data, note_);
        break;
    case kPageWidth:
        e = readPageWidth(data, note_);
        break;
    case kTail:
        step_ = Step::End;
        return;
    default:
        note_.unknown.push_back(
            {type_, whole_.data() ? whole_.toByteArray() : std::exchange(gathered_, {})});
    }
    whole_ = {};
    if (e != DecodeError::None)
        return stop(e);
    step_ = Step::ChunkStart;
}

void NoteReader::stop(DecodeError e) {
    if (error_ == DecodeError::None)
        error_ = e;
    step_ = Step::Stopped;
}

} // namespace pf::ink
