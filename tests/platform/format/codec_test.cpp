#include "platform/format/Crc32c.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteReader.hpp"
#include "platform/format/NoteStream.hpp"
#include "platform/format/PointCodec.hpp"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <malloc.h>
#include <new>

// Records the largest single allocation while a test asks for it, to show that hostile counts
// in a note never turn into huge allocations.
namespace {
std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};
} // namespace

void* operator new(std::size_t n) {
    if (g_tracking && n > g_largest)
        g_largest = n;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace pf::ink;

Q_DECLARE_METATYPE(NoteContent)
Q_DECLARE_METATYPE(InkPoint)
Q_DECLARE_METATYPE(Stroke)
Q_DECLARE_METATYPE(DecodeError)

namespace {

const QByteArray kSignature("\x89QNT\r\n\x1a\x01", 8);

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// One chunk framed as the format lays it out: length, type, data, CRC-32C of type and data.
QByteArray chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(Crc32c::of(body));
}

QByteArray head(qint32 style = PageNone, qint32 view = ViewTyping, qint32 zoom = 100) {
    return chunk("HEAD", QByteArray::fromHex("0001") + be32(quint32(style)) + be32(quint32(view)) +
                             be32(quint32(zoom)));
}

const QByteArray kTail = chunk("TAIL", {});

quint32 typeCode(const char* t) {
    return qFromBigEndian<quint32>(t);
}

// Equality that also tells -0 from +0, which operator== on floats does not.
bool sameBits(const NoteContent& a, const NoteContent& b) {
    if (!(a == b))
        return false;
    auto eq = [](float x, float y) {
        return std::bit_cast<quint32>(x) == std::bit_cast<quint32>(y);
    };
    for (std::size_t i = 0; i < a.strokes.size(); ++i) {
        const Stroke& s = a.strokes[i];
        const Stroke& t = b.strokes[i];
        if (!eq(s.width, t.width))
            return false;
        for (std::size_t j = 0; j < s.points.size(); ++j)
            if (!eq(s.points[j].x, t.points[j].x) || !eq(s.points[j].y, t.points[j].y) ||
                !eq(s.points[j].pressure, t.points[j].pressure))
                return false;
    }
    return true;
}

Stroke stroke(InkPoints points, float width = 2.0f, quint32 color = 0xff000000,
              qint32 view = ViewWriting) {
    return Stroke{std::move(points), width, color, view};
}

// A note with a bit of everything, every point encoding among its strokes.
NoteContent richNote() {
    NoteContent n;
    n.text = QString::fromUtf8("\xef\xbb\xbfGr\xc3\xbc\xc3\x9f"
                               "e\n\xe6\x97\xa5\xe6\x9c\xac "
                               "\xf0\x9f\x96\x8b\n") +
             QChar(0) + QStringLiteral("end");
    n.pageStyle = PageYellowBackground;
    n.view = ViewDrawing;
    n.zoom = 175;
    n.strokes.push_back(stroke({{10, 20}, {11.5f, 19.25f}, {-3, 4000}})); // fixed, same
    n.strokes.push_back(stroke({{1.0f / 3, 2, 0.2f}, {5, 6, 0.9f}}, 0.5f, 0x80ff0000));     // float
    n.strokes.push_back(stroke({{0, 0, 0}, {1, 1, 1}, {2, 2, 32768 / 65535.0f}}, 3, 1, 3)); // unit
    n.strokes.push_back(stroke({{-0.0f, 0, 1}, {1e9f, -1e-30f, 1}}, 7, 0, -5)); // -0, huge, tiny
    n.strokes.push_back(stroke({}, 1, 0x12345678, std::numeric_limits<qint32>::min())); // empty
    n.spacers = {{0, 12.5f}, {3, -4}, {std::numeric_limits<qint32>::max(), 0}};
    n.unknown = {{typeCode("zeta"), QByteArray("\x00\x01\x02", 3)}, {typeCode("aBCD"), {}}};
    return n;
}

// Strokes of every kind: on 1/256ths or not, with steady or varying pressure.
NoteContent manyStrokes(int count) {
    NoteContent many;
    QRandomGenerator rng(42);
    for (int s = 0; s < count; ++s) {
        Stroke st;
        st.view = s % 2 ? ViewDrawing : ViewWriting;
        float x = float(rng.bounded(500.0)), y = float(rng.bounded(800.0));
        for (int p = 0; p < 50; ++p) {
            x += s % 3 ? float(rng.bounded(8)) / 4 : float(rng.bounded(4.0) - 2);
            y += s % 3 ? float(rng.bounded(8)) / 4 : float(rng.bounded(4.0));
            st.points.push_back({x, y, s % 5 ? 1.0f : float(rng.bounded(1.0))});
        }
        many.strokes.push_back(st);
    }
    return many;
}

struct Chunk {
    qsizetype offset;
    qsizetype length; // data bytes
};
std::vector<Chunk> chunksOf(const QByteArray& note) {
    std::vector<Chunk> out;
    for (qsizetype at = 8; at + 12 <= note.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(note.constData() + at));
        out.push_back({at, length});
        at += 12 + length;
    }
    return out;
}

// The note the reader makes of `bytes` handed to it `piece` bytes at a time.
std::optional<NoteContent> readInPieces(QByteArrayView bytes, qsizetype piece, DecodeError* error) {
    NoteReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    return reader.finish(error);
}

// The same, in pieces the reader may keep, each a buffer of its own that goes as the next comes,
// as a stream is read.
std::optional<NoteContent> readInKeptPieces(QByteArrayView bytes, qsizetype piece,
                                            DecodeError* error) {
    NoteReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)).toByteArray());
    return reader.finish(error);
}

// Every way the reader is given a note: whole, in pieces it only borrows, in pieces it keeps.
using Reading = std::function<std::optional<NoteContent>(QByteArrayView, DecodeError*)>;
std::vector<std::pair<QString, Reading>> readings() {
    std::vector<std::pair<QString, Reading>> all{
        {QStringLiteral("whole"),
         [](QByteArrayView b, DecodeError* e) { return NoteCodec::decode(b, e); }}};
    for (const qsizetype piece : {4093, 300000})
        all.emplace_back(
            QStringLiteral("borrowed %1").arg(piece),
            [piece](QByteArrayView b, DecodeError* e) { return readInPieces(b, piece, e); });
    for (const qsizetype piece : {1000, 65536, 262144})
        all.emplace_back(
            QStringLiteral("kept %1").arg(piece),
            [piece](QByteArrayView b, DecodeError* e) { return readInKeptPieces(b, piece, e); });
    return all;
}

QByteArray varint(quint32 v) {
    QByteArray out;
    for (; v >= 0x80; v >>= 7)
        out.append(char(v | 0x80));
    return out.append(char(v));
}

// A stream over a byte buffer that moves at most `step` bytes per call and can fail on cue.
struct Pipe {
    QByteArray bytes;
    qsizetype at = 0;
    qint32 step = std::numeric_limits<qint32>::max();
    int callsBeforeFailure = -1; // -1: never fail
    quint32 failure = 5;         // the code it fails with
    bool overReport = false;     // claims one byte more than it was offered

    EditStream reader() { return {quintptr(this), 0xdead, &Pipe::pull}; }
    EditStream writer() { return {quintptr(this), 0xdead, &Pipe::push}; }

    bool failNow() { return callsBeforeFailure >= 0 && callsBeforeFailure-- == 0; }
    static quint32 pull(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
        auto* pipe = reinterpret_cast<Pipe*>(cookie);
        *done = 0;
        if (pipe->failNow())
            return pipe->failure;
        const qint32 n =
            qint32(std::min<qsizetype>({count, pipe->step, pipe->bytes.size() - pipe->at}));
        std::memcpy(buffer, pipe->bytes.constData() + pipe->at, size_t(n));
        pipe->at += n;
        *done = pipe->overReport ? count + 1 : n;
        return 0;
    }
    static quint32 push(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
        auto* pipe = reinterpret_cast<Pipe*>(cookie);
        *done = 0;
        if (pipe->failNow())
            return pipe->failure;
        const qint32 n = std::min(count, pipe->step);
        pipe->bytes.append(reinterpret_cast<const char*>(buffer), n);
        *done = pipe->overReport ? count + 1 : n;
        return 0;
    }
};

} // namespace

class NoteCodecTest : public QObject {
    Q_OBJECT

private slots:
    void checksumIsCastagnoli() {
        QCOMPARE(Crc32c::of("123456789"), 0xE3069283u);
        QCOMPARE(Crc32c::of({}), 0u);
        // Every short length and alignment, and long buffers split three ways by the
        // processor's path: it and the table agree throughout.
        QByteArray data(100000, '\0');
        QRandomGenerator rng(7);
        for (char& c : data)
            c = char(rng.generate());
        for (int offset = 0; offset < 8; ++offset)
            for (int length = 0; length + offset <= 100; ++length) {
                const QByteArrayView v(data.constData() + offset, length);
                QCOMPARE(Crc32c::of(v), Crc32c::portable(v));
            }
        for (int length : {12287, 12288, 12289, 12300, 65537, 99999}) {
            const QByteArrayView v(data.constData() + 1, length);
            QCOMPARE(Crc32c::of(v), Crc32c::portable(v));
        }
        // Checksums of two runs join into the checksum of both, either of them empty or not.
        for (const auto& [first, second] :
             {std::pair{0, 0}, {0, 9}, {9, 0}, {1, 1}, {5, 32768}, {32768, 12345}, {7, 99993}}) {
            const QByteArrayView a(data.constData(), first);
            const QByteArrayView b(data.constData() + first, second);
            QCOMPARE(Crc32c::join(Crc32c::of(a), Crc32c::of(b), Crc32c::lengthShift(b.size())),
                     Crc32c::of(QByteArrayView(data.constData(), first + second)));
        }
    }

    void roundTrip_data() {
        QTest::addColumn<NoteContent>("note");
        QTest::newRow("empty") << NoteContent{};
        NoteContent text;
        text.text = QString::fromUtf8("\xef\xbb\xbf\xd0\x9f\xd1\x80\xd0\xb8\n\n\xf0\x9f\x98\x80");
        QTest::newRow("text with a leading BOM") << text;
        NoteContent settings;
        settings.pageStyle = -1;
        settings.view = 12345;
        settings.zoom = 0;
        QTest::newRow("odd settings") << settings;
        NoteContent outOfFixedRange;
        outOfFixedRange.strokes.push_back(stroke({{2097152.0f, 0}, {1e7f, 1}}));
        QTest::newRow("coordinates beyond the fixed range") << outOfFixedRange;
        NoteContent longStep;
        longStep.strokes.push_back(stroke({{0, 0}, {127, 0}, {255, 0}}));
        QTest::newRow("a step too long for 1/256ths") << longStep;
        NoteContent mixedPressure; // one inexact pressure among exact ones
        mixedPressure.strokes.push_back(stroke({{0, 0, 0.3f}, {1, 1, 1.0f}, {2, 2, 0.0f}}));
        QTest::newRow("mixed pressure") << mixedPressure;
        QTest::newRow("rich") << richNote();
        NoteContent widths;
        widths.pageWidth = NoteCodec::kMaxPageWidth;
        QTest::newRow("widest page") << widths;
        QTest::newRow("many strokes") << manyStrokes(300);
        // Points are decoded some hundreds at a time: the running grid coordinates and every
        // point must carry across those batches.
        NoteContent longStrokes;
        Stroke grid, pen;
        for (int i = 0; i < 1300; ++i) {
            grid.points.push_back({float(i % 97) / 4, float(i) / 256, 0.5f});
            pen.points.push_back({float(i) / 3, float(i % 13) / 7, float(i % 11) / 10});
        }
        longStrokes.strokes = {grid, pen};
        QTest::newRow("strokes longer than a decoding batch") << longStrokes;
    }
    void roundTrip() {
        QFETCH(NoteContent, note);
        const std::optional<QByteArray> bytes = NoteCodec::encode(note);
        QVERIFY(bytes);
        DecodeError error;
        const std::optional<NoteContent> back = NoteCodec::decode(*bytes, &error);
        QCOMPARE(error, DecodeError::None);
        QVERIFY(back);
        QVERIFY(sameBits(*back, note));
        QCOMPARE(NoteCodec::encode(*back), bytes);
    }

    // The exact bytes of a small note: any change here breaks every note already written.
    void layoutIsStable() {
        NoteContent n;
        n.text = QStringLiteral("Hi");
        n.strokes.push_back(stroke({{1, 2}, {1.5f, 1}}, 2, 0xff0000ff, ViewWriting));
        n.spacers = {{1, 8}};
        n.pageWidth = 600;
        n.unknown = {{typeCode("exTr"), "ab"}};
        // One chunk a line: length, type, data, CRC-32C (spaces are ignored by fromHex).
        const QByteArray golden = QByteArray::fromHex(
            "89514e54 0d0a1a 01"
            // HEAD: revision 2, page style 16, view 0, zoom 100
            "0000000e 48454144 0002 00000010 00000000 00000064 e9b00acc"
            "00000002 54455854 4869 223a02fd"
            // 1 stroke: width 2, colour, view 2, format 0 (1/256ths, one pressure), 2 points,
            // pressure 1.0, the first point (1, 2) as (256, 512), then the step (+128, -256)
            "0000001c 5354524b 01 40000000 ff0000ff 04 00 02 3f800000 00000100 00000200 0080 ff00 "
            "3c4b5c88"
            "00000006 53504143 01 02 41000000 d7c74680"
            "00000004 77647468 00000258 eb257d32" // the page is 600 units wide
            "00000002 65785472 6162 d46c0dbe"
            "00000000 5441494c 6e3ac9ee");
        QCOMPARE(NoteCodec::encode(n)->toHex(), golden.toHex());
        QVERIFY(sameBits(*NoteCodec::decode(golden), n));
    }

    void unknownAncillaryChunksAreKeptInOrder() {
        const QByteArray first = chunk("zzzz", QByteArray("\xff\x00 data", 7));
        const QByteArray second = chunk("aBcD", {});
        NoteContent expected;
        expected.text = QStringLiteral("x");
        expected.unknown = {{typeCode("zzzz"), QByteArray("\xff\x00 data", 7)},
                            {typeCode("aBcD"), {}}};
        const QByteArray file = kSignature + head() + first + chunk("TEXT", "x") + second + kTail;
        const std::optional<NoteContent> note = NoteCodec::decode(file);
        QVERIFY(note);
        QCOMPARE(*note, expected);
        const QByteArray out = *NoteCodec::encode(*note);
        const qsizetype at = out.indexOf(first);
        QVERIFY(at > 0);
        QCOMPARE(out.indexOf(second), at + first.size());
    }

    void emptyInputIsAnEmptyNote() {
        DecodeError error = DecodeError::BadLayout;
        QCOMPARE(NoteCodec::decode({}, &error), NoteContent{});
        QCOMPARE(error, DecodeError::None);
        Pipe pipe;
        EditStream s = pipe.reader();
        QCOMPARE(readFromStream(s), NoteContent{});
        QCOMPARE(s.error, 0u);
    }

    void streamsInAnyStepSize_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("64 KiB") << 65536;
        QTest::newRow("unlimited") << std::numeric_limits<qint32>::max();
    }
    void streamsInAnyStepSize() {
        QFETCH(int, step);
        // Big enough for several pieces, with text and strokes crossing the pieces' edges.
        NoteContent note = manyStrokes(3000);
        note.text = richNote().text + QString(100000, QChar(0x263A));
        note.unknown = richNote().unknown;
        Pipe out;
        out.step = step;
        EditStream w = out.writer();
        QVERIFY(writeToStream(note, w));
        QCOMPARE(w.error, 0u);
        QCOMPARE(out.bytes, *NoteCodec::encode(note));

        Pipe in;
        in.bytes = out.bytes;
        in.step = step;
        EditStream r = in.reader();
        const std::optional<NoteContent> back = readFromStream(r);
        QCOMPARE(r.error, 0u);
        QVERIFY(back);
        QVERIFY(sameBits(*back, note));
    }

    // Strokes held apart from the content are encoded in pieces of the length asked for (at
    // least the smallest the writer works in), on any number of threads, and the pieces join
    // into the bytes one thread writes into one buffer.
    void piecesOfAnyLengthJoinIntoTheSameBytes_data() {
        QTest::addColumn<NoteContent>("note");
        QTest::addColumn<qsizetype>("pieceBytes");
        QTest::addColumn<int>("threads");
        NoteContent large = manyStrokes(3000);
        large.text = QString(300000, QChar(0x263A)); // 900 KB of text across several pieces
        // Strokes too long to share a job with others, first, last and between short ones.
        NoteContent longStrokes = manyStrokes(3000);
        for (const std::size_t at : {std::size_t{3000}, std::size_t{1500}, std::size_t{1499},
                                     std::size_t{700}, std::size_t{0}}) {
            Stroke s;
            for (int i = 0; i < 6000; ++i)
                s.points.push_back({float(i) / 3, float(at), float(i % 7) / 7});
            longStrokes.strokes.insert(longStrokes.strokes.begin() + qsizetype(at), s);
        }
        const qsizetype least = NoteCodec::kSinkPieceBytes;
        const std::pair<const char*, qsizetype> pieces[] = {
            {"below the least", 1},
            {"the least", least},
            {"an odd length", 3 * least + 5},
            {"4 MiB", qsizetype{4} << 20},
        };
        for (const auto& [name, bytes] : pieces) {
            QTest::addRow("empty, %s", name) << NoteContent{} << bytes << 0;
            QTest::addRow("rich, %s", name) << richNote() << bytes << 0;
            for (const int threads : {1, 2, 0}) {
                QTest::addRow("large, %s, %d threads", name, threads) << large << bytes << threads;
                QTest::addRow("long strokes, %s, %d threads", name, threads)
                    << longStrokes << bytes << threads;
            }
        }
    }
    void piecesOfAnyLengthJoinIntoTheSameBytes() {
        QFETCH(NoteContent, note);
        QFETCH(qsizetype, pieceBytes);
        QFETCH(int, threads);
        const std::vector<StrokeToWrite> strokes(note.strokes.begin(), note.strokes.end());
        NoteContent withoutStrokes = note;
        withoutStrokes.strokes.clear();
        QByteArray joined;
        qsizetype longest = 0;
        const EncodeError result = NoteCodec::encode(
            withoutStrokes, strokes,
            [&](QByteArrayView piece) {
                joined.append(piece);
                longest = std::max(longest, piece.size());
                return true;
            },
            pieceBytes, threads);
        QCOMPARE(result, EncodeError::None);
        QByteArray oneThread;
        QCOMPARE(NoteCodec::encode(
                     withoutStrokes, strokes,
                     [&](QByteArrayView piece) {
                         oneThread.append(piece);
                         return true;
                     },
                     qsizetype{1} << 28, 1),
                 EncodeError::None);
        QCOMPARE(joined, oneThread);
        QCOMPARE(joined, *NoteCodec::encode(note));
        QVERIFY(NoteCodec::decode(joined));
        const qsizetype cap = std::max(pieceBytes, NoteCodec::kSinkPieceBytes);
        QVERIFY(longest <= cap);
        // A note that fits in a piece with room to spare comes whole.
        if (joined.size() + NoteCodec::kSinkPieceBytes <= cap)
            QCOMPARE(longest, joined.size());
    }

    // A sealed stroke is written in the format found when it was sealed; the bytes are those of
    // the same stroke whose points the encoder checks, for every encoding and for strokes that
    // cannot be written at all. A stroke changed and sealed again gets its new format.
    void sealedStrokesGiveTheSameBytes_data() {
        QTest::addColumn<Stroke>("stroke");
        QTest::addColumn<Stroke>("changed");
        const float nan = std::nanf("");
        QTest::newRow("grid, one pressure")
            << stroke({{10, 20}, {11.5f, 19.25f}}) << stroke({{10, 20}, {11.5f, 19.3f}});
        QTest::newRow("pressure in units")
            << stroke({{0, 0, 0}, {1, 1, 32768 / 65535.0f}}) << stroke({{0, 0, 0}, {1, 1, 0.3f}});
        QTest::newRow("floats") << stroke({{1.0f / 3, 2, 0.2f}, {5, 6, 0.9f}})
                                << stroke({{0.25f, 2, 1}, {5, 6, 1}});
        QTest::newRow("-0") << stroke({{-0.0f, 0}, {1, 1}}) << stroke({{0, 0}, {1, 1}});
        QTest::newRow("no points") << stroke({}) << stroke({{0.1f, 1}});
        QTest::newRow("NaN coordinate") << stroke({{1, nan}, {2, 2}}) << stroke({{1, 1}, {2, 2}});
        QTest::newRow("NaN width") << stroke({{1, 1}}, nan) << stroke({{1, 1}});
    }
    void sealedStrokesGiveTheSameBytes() {
        QFETCH(Stroke, stroke);
        QFETCH(Stroke, changed);
        auto encodeWith = [](const std::vector<StrokeToWrite>& strokes) {
            NoteContent note = richNote();
            note.strokes.clear();
            QByteArray bytes;
            const EncodeError e = NoteCodec::encode(note, strokes, [&](QByteArrayView piece) {
                bytes.append(piece);
                return true;
            });
            return e == EncodeError::None ? std::optional(bytes) : std::nullopt;
        };
        const NoteContent rich = richNote();
        for (const Stroke& s : {stroke, changed}) {
            const SealedStroke sealed(s);
            QCOMPARE(sealed.format(), NoteCodec::pointFormat(s));
            std::vector<StrokeToWrite> plain(rich.strokes.begin(), rich.strokes.end());
            std::vector<StrokeToWrite> known = plain;
            plain.emplace_back(s);
            known.emplace_back(sealed);
            const std::optional<QByteArray> bytes = encodeWith(plain);
            QCOMPARE(encodeWith(known), bytes);
            NoteContent whole = rich;
            whole.strokes.push_back(s);
            QCOMPARE(NoteCodec::encode(whole), bytes);
        }
        QVERIFY(NoteCodec::pointFormat(stroke) != NoteCodec::pointFormat(changed));
    }

    void streamFailures() {
        const QByteArray bytes = *NoteCodec::encode(richNote());
        { // the callback fails part-way through a read
            Pipe pipe{bytes, 0, 10, 3, 0x1f};
            EditStream s = pipe.reader();
            QVERIFY(!readFromStream(s));
            QCOMPARE(s.error, 0x1fu);
        }
        { // the callback claims more bytes than it was offered
            Pipe pipe{bytes};
            pipe.overReport = true;
            EditStream s = pipe.reader();
            QVERIFY(!readFromStream(s));
            QCOMPARE(s.error, quint32(StreamBadCallback));
        }
        { // the bytes are no note
            Pipe pipe{"plain words"};
            EditStream s = pipe.reader();
            QVERIFY(!readFromStream(s));
            QCOMPARE(s.error, quint32(StreamNotANote));
        }
        { // the callback fails part-way through a write
            Pipe pipe;
            pipe.step = 16;
            pipe.callsBeforeFailure = 2;
            EditStream s = pipe.writer();
            QVERIFY(!writeToStream(richNote(), s));
            QCOMPARE(s.error, 5u);
            QCOMPARE(pipe.bytes.size(), 32);
        }
        { // the callback fails part-way through strokes encoded side by side: nothing more
            // reaches it, and every thread has let go of the strokes when the write returns
            NoteContent large = manyStrokes(5000);
            Pipe pipe;
            pipe.callsBeforeFailure = 6;
            EditStream s = pipe.writer();
            const std::vector<StrokeToWrite> strokes(large.strokes.begin(), large.strokes.end());
            QVERIFY(!writeToStream(NoteContent{}, strokes, s, NoteCodec::kSinkPieceBytes, 0));
            QCOMPARE(s.error, 5u);
            const QByteArray whole = *NoteCodec::encode(large);
            QVERIFY(pipe.bytes.size() < whole.size());
            QCOMPARE(pipe.bytes, whole.left(pipe.bytes.size()));
        }
        { // a write that takes nothing would never end
            Pipe pipe;
            pipe.step = 0;
            EditStream s = pipe.writer();
            QVERIFY(!writeToStream(richNote(), s));
            QCOMPARE(s.error, quint32(StreamBadCallback));
        }
        { // content the format cannot hold writes nothing
            NoteContent bad;
            bad.strokes.push_back(stroke({{std::nanf(""), 0}}));
            Pipe pipe;
            EditStream s = pipe.writer();
            QVERIFY(!writeToStream(bad, s));
            QCOMPARE(s.error, quint32(StreamUnencodable));
            QVERIFY(pipe.bytes.isEmpty());
        }
        { // no callback at all
            EditStream s{0, 0, nullptr};
            QVERIFY(!readFromStream(s));
            QCOMPARE(s.error, quint32(StreamBadCallback));
            QVERIFY(!writeToStream(NoteContent{}, s));
            QCOMPARE(s.error, quint32(StreamBadCallback));
        }
    }

    // The reader makes the same note of bytes in pieces of any length as of one piece: every
    // length up to 40 ends a piece inside every field of notes with every chunk and point
    // encoding, and longer ones inside long strokes and text.
    void piecesOfAnyLengthReadAsOne() {
        NoteContent longStrokes;
        Stroke grid, pen, unit;
        for (int i = 0; i < 1300; ++i) {
            grid.points.push_back({float(i % 97) / 4, float(i) / 256, 0.5f});
            pen.points.push_back({float(i) / 3, float(i % 13) / 7, float(i % 11) / 10});
            unit.points.push_back({float(i), 1, float(i % 3) / 65535});
        }
        longStrokes.strokes = {grid, pen, unit};
        longStrokes.text = QString(5000, QChar(0x263A));
        for (const NoteContent& note : {richNote(), manyStrokes(20), longStrokes}) {
            const QByteArray bytes = *NoteCodec::encode(note);
            std::vector<qsizetype> pieces{4093, 65536};
            for (qsizetype piece = 1; piece <= 40; ++piece)
                pieces.push_back(piece);
            for (const qsizetype piece : pieces) {
                DecodeError error = DecodeError::BadLayout;
                const std::optional<NoteContent> back = readInPieces(bytes, piece, &error);
                QCOMPARE(error, DecodeError::None);
                QVERIFY2(back && sameBits(*back, note), qPrintable(QString::number(piece)));
            }
        }
    }

    // Fields that the format allows but a writer does not make (a view or a count of points in
    // more bytes than it needs, a stroke without points) among plain strokes read the same
    // whole as in pieces of every length, however the plain ones around them fall.
    void unusualFieldsReadAlikeWholeAndInPieces() {
        const QByteArray start = QByteArray::fromHex("40000000 ff000000");
        const QByteArray point = QByteArray::fromHex("3f800000 40000000 3f000000"); // 1, 2, 0.5
        const QByteArray plain = start + QByteArray::fromHex("04 09 01") + point;
        const QList<QByteArray> unusual = {
            start + QByteArray::fromHex("8400 09 01") + point,       // view 2 in two bytes
            start + QByteArray::fromHex("04 09 00"),                 // no points
            start + QByteArray::fromHex("04 09 81808000") + point,   // one point, in four bytes
            start + QByteArray::fromHex("03 09 8180808000") + point, // view -2; five bytes
        };
        const Stroke one{{{1, 2, 0.5f}}, 2.0f, 0xff000000, ViewWriting};
        QByteArray data;
        NoteContent expected;
        for (int round = 0; round < 12; ++round) {
            for (int i = 0; i <= round % 5; ++i) {
                data += plain;
                expected.strokes.push_back(one);
            }
            const QByteArray& odd = unusual[round % unusual.size()];
            data += odd;
            Stroke s = one;
            if (round % 4 == 1)
                s.points.clear();
            if (round % 4 == 3)
                s.view = -2;
            expected.strokes.push_back(s);
        }
        data = varint(quint32(expected.strokes.size())) + data;
        const QByteArray bytes = kSignature + head() + chunk("STRK", data) + kTail;
        DecodeError error = DecodeError::BadLayout;
        const std::optional<NoteContent> whole = NoteCodec::decode(bytes, &error);
        QCOMPARE(error, DecodeError::None);
        QVERIFY(whole && *whole == expected);
        for (qsizetype piece = 1; piece <= 64; ++piece) {
            const std::optional<NoteContent> back = readInPieces(bytes, piece, &error);
            QCOMPARE(error, DecodeError::None);
            QVERIFY2(back && *back == expected, qPrintable(QString::number(piece)));
        }
    }

    // A note of a few megabytes, whose strokes are decoded on several threads while the reader
    // reads on, comes out the same however it is given (streamed too), with strokes in every
    // encoding crossing the pieces' edges.
    void largeNotesReadAlikeHoweverGiven() {
        const NoteContent note = manyStrokes(12000);
        const QByteArray bytes = *NoteCodec::encode(note);
        QVERIFY(bytes.size() > 2'000'000);
        for (const auto& [name, read] : readings()) {
            DecodeError error = DecodeError::BadLayout;
            const std::optional<NoteContent> back = read(bytes, &error);
            QCOMPARE(error, DecodeError::None);
            QVERIFY2(back && sameBits(*back, note), qPrintable(name));
        }
        // Streamed, the buffers that pieces are read into are used again once the reader lets
        // go of them.
        for (const int step : {4096, 65536}) {
            Pipe in;
            in.bytes = bytes;
            in.step = step;
            EditStream r = in.reader();
            const std::optional<NoteContent> back = readFromStream(r);
            QCOMPARE(r.error, 0u);
            QVERIFY2(back && sameBits(*back, note), qPrintable(QString::number(step)));
        }
    }

    // Faults in a large note are found in the order the format puts them in, however the note
    // is given: a damaged byte before anything in the chunk, then the first fault among its
    // strokes, even when a later stroke's fields are read before an earlier one's points.
    void faultsInLargeNotesAreFoundInOrder_data() {
        QTest::addColumn<bool>("nan");          // a point early on is NaN
        QTest::addColumn<bool>("tooLong");      // the last stroke claims too many points
        QTest::addColumn<qsizetype>("damaged"); // a byte of the data flipped there (-1: none)
        QTest::addColumn<DecodeError>("error");
        QTest::newRow("NaN") << true << false << qsizetype(-1) << DecodeError::BadChunkData;
        QTest::newRow("NaN, then too long")
            << true << true << qsizetype(-1) << DecodeError::BadChunkData;
        QTest::newRow("too long") << false << true << qsizetype(-1) << DecodeError::TooLarge;
        QTest::newRow("NaN, damaged in the middle")
            << true << false << qsizetype(1'000'000) << DecodeError::BadChecksum;
        QTest::newRow("damaged near the end")
            << false << true << qsizetype(-2) << DecodeError::BadChecksum;
    }
    void faultsInLargeNotesAreFoundInOrder() {
        QFETCH(bool, nan);
        QFETCH(bool, tooLong);
        QFETCH(qsizetype, damaged);
        QFETCH(DecodeError, error);
        // Strokes of floats throughout; one point is marked so that it can be found.
        NoteContent note;
        for (int s = 0; s < 6000; ++s) {
            Stroke st;
            for (int i = 0; i < 40; ++i)
                st.points.push_back({float(s) + float(i) / 64, float(i) / 3, float(i % 7) / 10});
            note.strokes.push_back(st);
        }
        note.strokes[150].points[20].x = 12345.5f;
        const QByteArray encoded = *NoteCodec::encode(note);
        const Chunk strokes = chunksOf(encoded)[1];
        QByteArray data = encoded.mid(strokes.offset + 8, strokes.length);
        if (nan) {
            const qsizetype at = data.indexOf(be32(std::bit_cast<quint32>(12345.5f)));
            QVERIFY(at > 0);
            data.replace(at, 4, QByteArray::fromHex("7fc00000"));
        }
        if (tooLong) {
            const QByteArray count = varint(quint32(note.strokes.size()));
            QVERIFY(data.startsWith(count));
            data = varint(quint32(note.strokes.size() + 1)) + data.mid(count.size()) +
                   QByteArray::fromHex("40000000ff00000004") + char(PointCodec::format(1, 2)) +
                   varint(quint32(NoteCodec::kMaxPointsPerStroke + 1));
        }
        QByteArray bytes = kSignature + head() + chunk("STRK", data) + kTail;
        if (damaged != -1) {
            const qsizetype at =
                8 + head().size() + 8 + (damaged >= 0 ? damaged : data.size() - 30);
            bytes[at] = char(bytes[at] ^ 0x04);
        }
        for (const auto& [name, read] : readings()) {
            DecodeError got = DecodeError::None;
            QVERIFY2(!read(bytes, &got), qPrintable(name));
            QVERIFY2(got == error, qPrintable(name));
        }
    }

    // A whole stroke's width and its one pressure are checked where its points are decoded:
    // one that is not finite, far into a large note, refuses the note in every reading.
    void nonFiniteFieldsOfWholeStrokesAreRefused_data() {
        QTest::addColumn<bool>("width"); // the width, else the one pressure, is made NaN
        QTest::newRow("width") << true;
        QTest::newRow("one pressure") << false;
    }
    void nonFiniteFieldsOfWholeStrokesAreRefused() {
        QFETCH(bool, width);
        const float marked = width ? 123.25f : 0.123f; // found in the bytes, then replaced
        NoteContent note;
        for (int s = 0; s < 4000; ++s) {
            Stroke st;
            for (int i = 0; i < 60; ++i)
                st.points.push_back({float(s % 500) + float(i) / 4, float(i) / 8, 0.5f});
            note.strokes.push_back(st);
        }
        Stroke& odd = note.strokes[2500];
        if (width)
            odd.width = marked;
        else
            for (InkPoint& p : odd.points)
                p.pressure = marked;
        const QByteArray encoded = *NoteCodec::encode(note);
        const Chunk strokes = chunksOf(encoded)[1];
        QByteArray data = encoded.mid(strokes.offset + 8, strokes.length);
        const QByteArray mark = be32(std::bit_cast<quint32>(marked));
        const qsizetype at = data.indexOf(mark);
        QVERIFY(at > 0);
        QCOMPARE(data.indexOf(mark, at + 1), -1);
        data.replace(at, 4, QByteArray::fromHex("7fc00000"));
        const QByteArray bytes = kSignature + head() + chunk("STRK", data) + kTail;
        for (const auto& [name, read] : readings()) {
            DecodeError got = DecodeError::None;
            QVERIFY2(!read(bytes, &got), qPrintable(name));
            QVERIFY2(got == DecodeError::BadChunkData, qPrintable(name));
        }
    }

    // A cut or damaged note is refused for the same reason in pieces as in one: cut at every
    // offset, and a bit flipped at every offset, so a finding falls in every piece and field.
    void cutAndDamagedNotesAreRefusedAlikeInPieces() {
        const QByteArray bytes = *NoteCodec::encode(richNote());
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            QByteArray damaged = bytes;
            damaged[at] = char(damaged[at] ^ 0x10);
            for (const QByteArray& input : {bytes.first(at), damaged}) {
                DecodeError whole = DecodeError::None;
                const bool read = NoteCodec::decode(input, &whole).has_value();
                for (const qsizetype piece : {1, 5, 64}) {
                    DecodeError inPieces = DecodeError::None;
                    QCOMPARE(readInPieces(input, piece, &inPieces).has_value(), read);
                    QVERIFY2(inPieces == whole, qPrintable(QString::number(at)));
                }
            }
        }
    }

    void refusalsDoNotDependOnPieces_data() { invalidFilesAreRejected_data(); }
    void refusalsDoNotDependOnPieces() {
        QFETCH(QByteArray, bytes);
        QFETCH(DecodeError, error);
        for (const qsizetype piece : {1, 2, 3, 8, 13}) {
            DecodeError got = DecodeError::None;
            QVERIFY(!readInPieces(bytes, piece, &got));
            QCOMPARE(got, error);
        }
    }

    // Counts and lengths that the bytes never bear out: in a stream the reader decodes what has
    // arrived before the rest has, so what it makes room for follows the bytes that came, never
    // what a length or count claims (tens of megabytes here).
    void falseLengthsInAStreamCostOnlyTheBytesRead_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("filler"); // repeated after the start
        const QByteArray claimsAll = be32(quint32(NoteCodec::kMaxNoteBytes));
        // A stroke of ten points on the grid: width, colour, view, format, count, pressure,
        // the first point, nine steps.
        const QByteArray smallStroke = QByteArray::fromHex("40000000ff00000004000a3f800000") +
                                       QByteArray(8, '\1') + QByteArray(36, '\0');
        QTest::newRow("a million strokes")
            << kSignature + head() + claimsAll + "STRK" + QByteArray::fromHex("808040")
            << smallStroke;
        QTest::newRow("a million points")
            << kSignature + head() + claimsAll + "STRK" +
                   QByteArray::fromHex("01 40000000 ff000000 04 09 808040")
            << QByteArray::fromHex("3f800000 3f800000 3f800000"); // float points and pressures
        QTest::newRow("text") << kSignature + head() + be32(quint32(NoteCodec::kMaxTextBytes)) +
                                     "TEXT"
                              << QByteArray("words ");
        QTest::newRow("an unknown chunk")
            << kSignature + head() + claimsAll + "blob" << QByteArray("\xff");
    }
    void falseLengthsInAStreamCostOnlyTheBytesRead() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, filler);
        QByteArray bytes = start;
        while (bytes.size() < 256 * 1024)
            bytes += filler;
        // The heap the reader holds once every byte has arrived, Qt's byte arrays included.
        auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return qint64(heap.uordblks + heap.hblkhd);
        };
        NoteReader reader;
        const qint64 before = heapInUse();
        for (qsizetype at = 0; at < bytes.size(); at += 4096)
            reader.feed(bytes.sliced(at, std::min<qsizetype>(4096, bytes.size() - at)));
        const qint64 held = heapInUse() - before;
        DecodeError error = DecodeError::None;
        QVERIFY(!reader.finish(&error));
        QCOMPARE(error, DecodeError::Truncated);
        QVERIFY2(held < 16 * bytes.size(), qPrintable(QString::number(held)));
    }

    // A note of many pieces whose damage comes only in its last piece, after its strokes were
    // decoded: stream-in gives nothing of it, and says the bytes are no note.
    void damageInTheLastPieceRefusesTheWholeStream() {
        NoteContent note = manyStrokes(3000);
        note.text = QString(5000, QChar(0x263A));
        QByteArray bytes = *NoteCodec::encode(note);
        QVERIFY(bytes.size() > 4 * 65536);
        for (const qsizetype at : {bytes.size() - 20, bytes.size() - 1}) { // a point, TAIL's CRC
            QByteArray damaged = bytes;
            damaged[at] = char(damaged[at] ^ 0x01);
            Pipe pipe{damaged};
            pipe.step = 4096;
            EditStream s = pipe.reader();
            QVERIFY(!readFromStream(s));
            QCOMPARE(s.error, quint32(StreamNotANote));
            QCOMPARE(pipe.at, damaged.size()); // read to the end all the same
        }
    }

    // A stream that never ends stops at the size limit instead of eating all memory.
    void endlessStreamStopsAtTheLimit() {
        qint64 delivered = 0;
        auto endless = [](quintptr cookie, quint8* buffer, qint32 count, qint32* done) -> quint32 {
            std::memset(buffer, 0x89, size_t(count));
            *reinterpret_cast<qint64*>(cookie) += count;
            *done = count;
            return 0;
        };
        EditStream s{quintptr(&delivered), 0, endless};
        QVERIFY(!readFromStream(s));
        QCOMPARE(s.error, quint32(StreamTooLarge));
        QCOMPARE(delivered, NoteCodec::kMaxNoteBytes + 1);
    }

    void truncationAtEveryOffsetFails() {
        const QByteArray bytes = *NoteCodec::encode(richNote());
        for (qsizetype n = 1; n < bytes.size(); ++n) {
            DecodeError error;
            QVERIFY2(!NoteCodec::decode(bytes.first(n), &error), qPrintable(QString::number(n)));
            QCOMPARE(error, DecodeError::Truncated);
        }
    }

    void damageInEveryChunkIsDetected() {
        const QByteArray bytes = *NoteCodec::encode(richNote());
        const std::vector<Chunk> chunks = chunksOf(bytes);
        QCOMPARE(chunks.size(), 7u); // HEAD TEXT STRK SPAC, two unknown, TAIL
        for (const Chunk& c : chunks)
            for (qsizetype at = c.offset; at < c.offset + 12 + c.length; ++at) {
                QByteArray damaged = bytes;
                damaged[at] = char(damaged[at] ^ 0x04);
                DecodeError error;
                QVERIFY2(!NoteCodec::decode(damaged, &error), qPrintable(QString::number(at)));
                if (at >= c.offset + 8) // data or CRC: only the checksum can tell
                    QCOMPARE(error, DecodeError::BadChecksum);
            }
    }

    void invalidFilesAreRejected_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DecodeError>("error");
        const QByteArray body = head() + kTail;
        QTest::newRow("PNG") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")
                             << DecodeError::NotANote;
        QTest::newRow("text") << QByteArray("Dear diary,\n") << DecodeError::NotANote;
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << DecodeError::NotANote;
        QTest::newRow("signature with CR LF turned into LF")
            << QByteArray("\x89QNT\n\x1a\x01", 7) + body << DecodeError::NotANote;
        QTest::newRow("a later generation")
            << QByteArray("\x89QNT\r\n\x1a\x02", 8) + body << DecodeError::UnsupportedVersion;
        QTest::newRow("signature only") << kSignature << DecodeError::Truncated;
        QTest::newRow("no end chunk") << kSignature + head() << DecodeError::Truncated;
        QTest::newRow("unknown critical chunk")
            << kSignature + head() + chunk("LAYR", "x") + kTail << DecodeError::UnknownCritical;
        QTest::newRow("type with a digit")
            << kSignature + head() + chunk("te5t", "") + kTail << DecodeError::BadChunkType;
        QTest::newRow("header not first")
            << kSignature + chunk("TEXT", "a") + head() + kTail << DecodeError::BadLayout;
        QTest::newRow("ancillary before the header")
            << kSignature + chunk("abcd", "") + head() + kTail << DecodeError::BadLayout;
        QTest::newRow("two headers")
            << kSignature + head() + head() + kTail << DecodeError::BadLayout;
        QTest::newRow("two texts")
            << kSignature + head() + chunk("TEXT", "a") + chunk("TEXT", "b") + kTail
            << DecodeError::BadLayout;
        QTest::newRow("bytes after the end") << kSignature + body + "\n" << DecodeError::BadLayout;
        QTest::newRow("header too short")
            << kSignature + chunk("HEAD", QByteArray(13, '\0')) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("end chunk with data")
            << kSignature + head() + chunk("TAIL", "x") << DecodeError::BadChunkData;
        QTest::newRow("invalid UTF-8")
            << kSignature + head() + chunk("TEXT", "ok\xc3") + kTail << DecodeError::BadChunkData;
        const QByteArray strokeStart = QByteArray::fromHex("01"
                                                           "40000000"
                                                           "ff000000"
                                                           "04");
        QTest::newRow("reserved format bits")
            << kSignature + head() +
                   chunk("STRK", strokeStart + QByteArray::fromHex("10003f800000")) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("NaN coordinate")
            << kSignature + head() +
                   chunk("STRK", strokeStart + QByteArray::fromHex("0101"
                                                                   "3f800000"
                                                                   "7fc00000"
                                                                   "00000000")) +
                   kTail
            << DecodeError::BadChunkData;
        QTest::newRow("infinite width") << kSignature + head() +
                                               chunk("STRK", QByteArray::fromHex("01"
                                                                                 "7f800000"
                                                                                 "ff000000"
                                                                                 "04"
                                                                                 "00"
                                                                                 "00"
                                                                                 "3f800000")) +
                                               kTail
                                        << DecodeError::BadChunkData;
        QTest::newRow("varint longer than 32 bits")
            << kSignature + head() + chunk("SPAC", QByteArray::fromHex("ffffffff7f")) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("byte left over in strokes")
            << kSignature + head() + chunk("STRK", QByteArray::fromHex("0000")) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("spacer cut short")
            << kSignature + head() + chunk("SPAC", QByteArray::fromHex("0100410000")) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("page width 0")
            << kSignature + head() + chunk("wdth", be32(0)) + kTail << DecodeError::BadChunkData;
        QTest::newRow("page width beyond the limit")
            << kSignature + head() + chunk("wdth", be32(NoteCodec::kMaxPageWidth + 1)) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("page width short")
            << kSignature + head() + chunk("wdth", "\x01") + kTail << DecodeError::BadChunkData;
        QTest::newRow("page width twice")
            << kSignature + head() + chunk("wdth", be32(300)) + chunk("wdth", be32(300)) + kTail
            << DecodeError::BadLayout;
    }
    void invalidFilesAreRejected() {
        QFETCH(QByteArray, bytes);
        QFETCH(DecodeError, error);
        DecodeError got = DecodeError::None;
        QVERIFY(!NoteCodec::decode(bytes, &got));
        QCOMPARE(got, error);
    }

    void hostileCountsDoNotAllocate_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DecodeError>("error");
        const QByteArray strokeStart = QByteArray::fromHex("01"
                                                           "40000000"
                                                           "ff000000"
                                                           "04");
        QTest::newRow("chunk length near 4 GiB")
            << kSignature + head() + be32(0xfffffff0) + "STRK" + QByteArray(64, '\0')
            << DecodeError::TooLarge;
        QTest::newRow("chunk length past the end")
            << kSignature + head() + be32(0x00100000) + "STRK" + QByteArray(64, '\0')
            << DecodeError::Truncated;
        QTest::newRow("a million strokes in a few bytes")
            << kSignature + head() +
                   chunk("STRK", QByteArray::fromHex("808040") + QByteArray(20, '\0')) + kTail
            << DecodeError::BadChunkData;
        QTest::newRow("more strokes than allowed")
            << kSignature + head() + chunk("STRK", QByteArray::fromHex("8180808001")) + kTail
            << DecodeError::TooLarge;
        QTest::newRow("a million points in a few bytes")
            << kSignature + head() +
                   chunk("STRK", strokeStart + QByteArray::fromHex("00"
                                                                   "808040"
                                                                   "3f800000"
                                                                   "0000")) +
                   kTail
            << DecodeError::BadChunkData;
        QTest::newRow("more points than allowed")
            << kSignature + head() +
                   chunk("STRK", strokeStart + QByteArray::fromHex("00"
                                                                   "81808040"
                                                                   "3f800000")) +
                   kTail
            << DecodeError::TooLarge;
        QTest::newRow("a million spacers in a few bytes")
            << kSignature + head() +
                   chunk("SPAC", QByteArray::fromHex("808040") + QByteArray(9, '\0')) + kTail
            << DecodeError::BadChunkData;
        QByteArray manyUnknown = kSignature + head();
        for (int i = 0; i <= NoteCodec::kMaxUnknownChunks; ++i)
            manyUnknown += chunk("junk", "");
        QTest::newRow("too many unknown chunks") << manyUnknown + kTail << DecodeError::TooLarge;
        QTest::newRow("more paragraphs than allowed")
            << kSignature + head() +
                   chunk("TEXT", QByteArray(int(NoteCodec::kMaxParagraphs), '\n')) + kTail
            << DecodeError::TooLarge;
    }
    void hostileCountsDoNotAllocate() {
        QFETCH(QByteArray, bytes);
        QFETCH(DecodeError, error);
        DecodeError got = DecodeError::None;
        g_largest = 0;
        g_tracking = true;
        const bool decoded = NoteCodec::decode(bytes, &got).has_value();
        g_tracking = false;
        QVERIFY(!decoded);
        QCOMPARE(got, error);
        QVERIFY2(g_largest < 64 * 1024, qPrintable(QString::number(g_largest)));
    }

    // The compact form is chosen exactly when every coordinate comes back bit for bit: at the
    // edges of the i32 first point and the i16 steps, and for -0 and off-grid values.
    void gridFormOnlyWhenExact_data() {
        QTest::addColumn<InkPoint>("first");
        QTest::addColumn<InkPoint>("second");
        QTest::addColumn<bool>("grid");
        const float lowest = -8388607.5f; // the lowest float above -2^31 / 256
        QTest::newRow("largest step up") << InkPoint{0, 0} << InkPoint{32767 / 256.0f, 0} << true;
        QTest::newRow("step up too far") << InkPoint{0, 0} << InkPoint{32768 / 256.0f, 0} << false;
        QTest::newRow("largest step down") << InkPoint{0, 0} << InkPoint{0, -128.0f} << true;
        QTest::newRow("step down too far")
            << InkPoint{0, 0} << InkPoint{0, -32769 / 256.0f} << false;
        QTest::newRow("lowest first point")
            << InkPoint{lowest, lowest} << InkPoint{lowest, lowest} << true;
        QTest::newRow("first point too high")
            << InkPoint{8388608.0f, 0} << InkPoint{8388608.0f, 0} << false;
        QTest::newRow("short step far out")
            << InkPoint{lowest, 0} << InkPoint{lowest + 127.5f, 0} << true;
        QTest::newRow("step across the range")
            << InkPoint{lowest, 0} << InkPoint{8388000.0f, 0} << false;
        QTest::newRow("-0 after the first") << InkPoint{0, 0} << InkPoint{-0.0f, 0} << false;
        QTest::newRow("half a grid step") << InkPoint{0, 0} << InkPoint{1 / 512.0f, 0} << false;
    }
    void gridFormOnlyWhenExact() {
        QFETCH(InkPoint, first);
        QFETCH(InkPoint, second);
        QFETCH(bool, grid);
        auto note = [](InkPoint a, InkPoint b) {
            NoteContent n;
            n.strokes.push_back(stroke({a, b}));
            return n;
        };
        const qsizetype gridBytes = NoteCodec::encode(note({}, {}))->size();
        const NoteContent n = note(first, second);
        const std::optional<QByteArray> bytes = NoteCodec::encode(n);
        QVERIFY(bytes);
        QCOMPARE(bytes->size(), gridBytes + (grid ? 0 : 4)); // floats take 4 bytes more here
        const std::optional<NoteContent> back = NoteCodec::decode(*bytes);
        QVERIFY(back);
        for (std::size_t i = 0; i < 2; ++i) {
            QCOMPARE(std::bit_cast<quint32>(back->strokes[0].points[i].x),
                     std::bit_cast<quint32>(n.strokes[0].points[i].x));
            QCOMPARE(std::bit_cast<quint32>(back->strokes[0].points[i].y),
                     std::bit_cast<quint32>(n.strokes[0].points[i].y));
        }
    }

    void unencodableContentIsRefused_data() {
        QTest::addColumn<NoteContent>("note");
        NoteContent n;
        n.strokes.push_back(stroke({{1, std::numeric_limits<float>::infinity()}}));
        QTest::newRow("infinite coordinate") << n;
        n = {};
        n.strokes.push_back(stroke({{1, 2, std::nanf("")}}));
        QTest::newRow("NaN pressure") << n;
        n = {};
        n.strokes.push_back(stroke({}, std::nanf("")));
        QTest::newRow("NaN width") << n;
        n = {};
        n.spacers = {{0, -std::numeric_limits<float>::infinity()}};
        QTest::newRow("infinite spacer") << n;
        n = {};
        n.unknown = {{typeCode("Crit"), {}}};
        QTest::newRow("critical unknown type") << n;
        n = {};
        n.unknown = {{typeCode("ab c"), {}}};
        QTest::newRow("type that is not letters") << n;
        n = {};
        n.strokes.push_back(stroke(InkPoints(NoteCodec::kMaxPointsPerStroke + 1)));
        QTest::newRow("too many points in a stroke") << n;
        n = {};
        n.pageWidth = -5;
        QTest::newRow("negative page width") << n;
        n = {};
        n.pageWidth = NoteCodec::kMaxPageWidth + 1;
        QTest::newRow("page too wide") << n;
        n = {};
        n.unknown = {{typeCode("wdth"), be32(400)}};
        QTest::newRow("a known chunk among the unknown") << n;
        n = {};
        n.text = QString(int(NoteCodec::kMaxParagraphs), QLatin1Char('\n'));
        QTest::newRow("too many paragraphs") << n;
    }
    // Line feeds are counted at every offset within the words the count reads, beside bytes
    // one bit away from a line feed (U+000B, and U+028A, whose UTF-8 ends in 0x8A): a text of
    // as many paragraphs as allowed is written, and read back, and one more is refused.
    void paragraphsAreCountedExactly() {
        QString text;
        for (int i = 0; i < NoteCodec::kMaxParagraphs - 1; ++i) {
            text += QStringLiteral("\u028a\u000b").left(i % 3);
            text += QLatin1Char('\n');
        }
        NoteContent n;
        n.text = text;
        const std::optional<QByteArray> bytes = NoteCodec::encode(n);
        QVERIFY(bytes);
        const std::optional<NoteContent> back = NoteCodec::decode(*bytes);
        QVERIFY(back);
        QCOMPARE(back->text, text);
        n.text += QLatin1Char('\n');
        QVERIFY(!NoteCodec::encode(n));
    }

    // A note of revision 1 has no page width; the width chunk is ancillary, so a reader of
    // revision 1 keeps it and writes it back instead of refusing the note.
    void pageWidthIsAnAncillaryChunkOlderNotesLack() {
        const std::optional<NoteContent> old =
            NoteCodec::decode(kSignature + head() + chunk("TEXT", "x") + kTail);
        QVERIFY(old);
        QCOMPARE(old->pageWidth, 0);
        QVERIFY(!NoteCodec::encode(*old)->contains("wdth"));
        NoteContent wide;
        wide.pageWidth = 777;
        const QByteArray bytes = *NoteCodec::encode(wide);
        const QByteArray widthChunk = chunk("wdth", be32(777));
        QVERIFY(bytes.contains(widthChunk));
        QVERIFY(widthChunk.at(4) & 0x20); // lower case first letter: may be skipped
        QCOMPARE(NoteCodec::decode(bytes)->pageWidth, 777);
    }

    void unencodableContentIsRefused() {
        QFETCH(NoteContent, note);
        QVERIFY(!NoteCodec::encode(note));
    }
};

QTEST_GUILESS_MAIN(NoteCodecTest)
#include "codec_test.moc"
