// Stream-in of arbitrary bytes: it must fail cleanly or give a note that round-trips exactly.
// Each input is also tried with its chunk CRCs repaired, so mutations reach the chunk parsers
// instead of stopping at the checksum.
#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteCodec.hpp"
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

void check(const QByteArray& bytes) {
    Source source{&bytes, 0, qint32(bytes.size() % 13 + 1)};
    EditStream in{quintptr(&source), 0, pull};
    const std::optional<NoteContent> streamed = readFromStream(in);
    const std::optional<NoteContent> note = NoteCodec::decode(bytes);
    if (streamed.has_value() != note.has_value() || (in.error == 0) != note.has_value())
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
