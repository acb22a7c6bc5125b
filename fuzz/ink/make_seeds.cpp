// Writes the seed corpus of the note fuzzer: a few valid notes that between them use every
// chunk and every point encoding.
#include "platform/format/NoteCodec.hpp"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace pf::ink;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    NoteContent text;
    text.text = QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x94 notes\nsecond line");
    text.zoom = 150;
    NoteContent ink;
    ink.view = ViewWriting;
    ink.pageStyle = PageRuledLines;
    ink.strokes.push_back({{{10, 10}, {11.5f, 12}, {13, 15.25f}}, 2, 0xff000000, ViewWriting});
    ink.strokes.push_back({{{1.0f / 3, 2, 0.25f}, {4, 5, 0.75f}}, 1.5f, 0xff0000ff, ViewDrawing});
    ink.strokes.push_back({{{0, 0, 0}, {300, 0, 1}}, 4, 0x80ff0000, ViewDrawing});
    ink.strokes.push_back({{}, 2, 0xff000000, ViewWriting});
    NoteContent rich = ink;
    rich.text = text.text;
    rich.spacers = {{1, 24}, {3, -8}};
    rich.pageWidth = 600;
    rich.unknown = {{0x65787472 /* "extr" */, "kept as it is"}};

    // Once a note that never opened: 85 lines with the most space a line may have.
    NoteContent spaced;
    spaced.text = QString(84, QLatin1Char('\n'));
    for (int i = 0; i < 85; ++i)
        spaced.spacers.push_back({i, 100000});

    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"empty.pwi", {}},
        {"default.pwi", *NoteCodec::encode({})},
        {"text.pwi", *NoteCodec::encode(text)},
        {"ink.pwi", *NoteCodec::encode(ink)},
        {"rich.pwi", *NoteCodec::encode(rich)},
        {"spaced.pwi", *NoteCodec::encode(spaced)},
    };
    for (const auto& seed : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size())
            return 1;
    }
    return 0;
}
