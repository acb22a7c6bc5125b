// Stream-in of arbitrary bytes: it must fail cleanly or give a note that round-trips exactly,
// and the reader must make the same of the bytes in pieces of any lengths as of one piece (the
// same note, or the same refusal). Each input is also tried with its chunk CRCs repaired, so
// mutations reach the chunk parsers instead of stopping at the checksum.
#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteReader.hpp"
#include "platform/format/NoteStream.hpp"

#include <QtEndian>
#include <cstdlib>
#include <cstring>

using namespace pf::ink;

namespace {

QByteArray withRepairedChecksums(QByteArray bytes) {
    for (qsizetype at = 8; at + 12 <= bytes.size();) {
        const auto length = qint64(qFromBigEndian<quint32>(bytes.constData() + at));
        if (length > bytes.size() - at - 12)
            break;
        const quint32 crc = Crc32c::of(QByteArrayView(bytes.constData() + at + 4, length + 4));
        qToBigEndian(crc, bytes.data() + at + 8 + length);
        at += 12 + length;
    }
    return bytes;
}

struct Source {
    const QByteArray* bytes;
    qsizetype at;
    qint32 step;
};

quint32 pull(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* s = reinterpret_cast<Source*>(cookie);
    const auto n = qint32(std::min<qsizetype>({count, s->step, s->bytes->size() - s->at}));
    std::memcpy(buffer, s->bytes->constData() + s->at, std::size_t(n));
    s->at += n;
    *done = n;
    return 0;
}

// Floats compared by their bits, so that -0 is told from +0.
bool sameBits(const NoteContent& a, const NoteContent& b) {
    if (!(a == b))
        return false;
    for (std::size_t i = 0; i < a.strokes.size(); ++i) {
        const Stroke& s = a.strokes[i];
        const Stroke& t = b.strokes[i];
        if (std::memcmp(&s.width, &t.width, sizeof s.width) != 0 ||
            (!s.points.empty() && std::memcmp(s.points.data(), t.points.data(),
                                              s.points.size() * sizeof(InkPoint)) != 0))
            return false;
    }
    return true;
}

// The bytes handed to the reader in pieces whose lengths (0 to 39) follow from `seed`, so that
// pieces end inside every field.
std::optional<NoteContent> readInPieces(const QByteArray& bytes, quint32 seed, DecodeError* error) {
    NoteReader reader;
    for (qsizetype at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>((seed >> 16) % 40, bytes.size() - at);
        reader.feed(QByteArrayView(bytes.constData() + at, n));
        at += n;
    }
    return reader.finish(error);
}

void check(const QByteArray& bytes) {
    Source source{&bytes, 0, qint32(bytes.size() % 13 + 1)};
    EditStream in{quintptr(&source), 0, pull};
    const std::optional<NoteContent> streamed = readFromStream(in);
    DecodeError whole = DecodeError::None;
    const std::optional<NoteContent> note = NoteCodec::decode(bytes, &whole);
    if (streamed.has_value() != note.has_value() || (in.error == 0) != note.has_value())
        std::abort();
    DecodeError inPieces = DecodeError::None;
    const std::optional<NoteContent> pieces = readInPieces(
        bytes, quint32(bytes.size()) ^ quint32(bytes.isEmpty() ? 0 : bytes.back()), &inPieces);
    if (inPieces != whole || pieces.has_value() != note.has_value() ||
        (note && (!sameBits(*pieces, *note) || !sameBits(*streamed, *note))))
        std::abort();
    if (!note)
        return;
    const std::optional<QByteArray> out = NoteCodec::encode(*note);
    if (!out)
        std::abort();
    const std::optional<NoteContent> again = NoteCodec::decode(*out);
    if (!again || NoteCodec::encode(*again) != out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes);
    check(withRepairedChecksums(bytes));
    return 0;
}
