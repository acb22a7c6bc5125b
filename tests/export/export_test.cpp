// Export of a note: the PNG is what the window shows, the PDF and the SVG read back with the
// note's page, text and strokes, the text file is the note's text; failures leave no file.
#include "export/NoteExporter.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "platform/ink/PageRenderer.hpp"

#include <QBuffer>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using namespace pf::ink;

namespace {

constexpr QRgb InkRed = 0xffd01010;

// A note with two lines of text and three red strokes, one of them with varying pressure.
NoteContent sampleNote() {
    NoteContent note;
    note.text = QStringLiteral("Export check\nsecond line of the note, long enough to be "
                               "wrapped at the width of the page as the window wraps it");
    note.pageStyle = PageRuledLines;
    note.zoom = 100;
    for (int s = 0; s < 3; ++s) {
        Stroke stroke;
        stroke.color = InkRed;
        stroke.width = 4;
        for (int i = 0; i <= 20; ++i)
            stroke.points.push_back({float(60 + 15 * i), float(150 + 60 * s + (i % 5) * 4),
                                     s == 2 ? float(0.3 + 0.03 * i) : 1.0f});
        note.strokes.push_back(stroke);
    }
    return note;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a tool of the poppler utilities; its standard output, or a failed test.
QByteArray poppler(const QString& tool, const QStringList& arguments, bool* ok) {
    *ok = false;
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return "missing tool " + tool.toUtf8() + " (build.sh installs poppler-utils)";
    QProcess process;
    process.start(tool, arguments);
    *ok = process.waitForFinished(20000) && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

// The page count pdfinfo gives.
int pageCount(const QByteArray& info) {
    const qsizetype at = info.indexOf("Pages:");
    return at < 0 ? -1 : info.mid(at + 6, info.indexOf('\n', at) - at - 6).trimmed().toInt();
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isRed(image.pixel(x, y));
    return count;
}

// How many pixels differ by more than `tolerance` in a channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > tolerance ||
                     std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                     std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return count;
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString out(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        InitRichInkDLL();
    }

    // The window at the export's page width and zoom shows the same pixels as the PNG.
    void thePngIsWhatTheWindowShows_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("pageStyle");
        QTest::newRow("100 %, ruled") << 100 << int(PageRuledLines);
        QTest::newRow("150 %, grid") << 150 << int(PageGridLines);
        QTest::newRow("75 %, left margin") << 75 << int(PageLeftMargin);
    }
    void thePngIsWhatTheWindowShows() {
        QFETCH(int, zoom);
        QFETCH(int, pageStyle);
        NoteContent note = sampleNote();
        note.zoom = zoom;
        note.pageStyle = pageStyle;
        const QString png = out(QStringLiteral("window.png"));
        QString why;
        QVERIFY2(NoteExporter::write(note, png, {}, &why), qPrintable(why));
        const QImage exported(png);
        QCOMPARE(exported.width(), NoteExporter::PageWidth * zoom / 100);

        std::unique_ptr<InkEditor> editor(InkEditor::create(nullptr));
        editor->setContent(note);
        editor->resize(exported.size());
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QCOMPARE(editor->viewport()->width(), exported.width());
        const QImage shown =
            editor->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // On a screen of device pixel ratio r the window shows the page at r times the density:
        // the PNG's page painted at r times its scale, which a ratio such as 1.25 or 1.5 makes
        // a zoom no whole percent gives.
        QImage same = exported.copy(QRect(QPoint(0, 0), shown.size()));
        if (const qreal ratio = shown.devicePixelRatio(); ratio != 1) {
            same = QImage(shown.size(), QImage::Format_ARGB32_Premultiplied);
            same.fill(Qt::white);
            PageRenderer(note, NoteExporter::PageWidth).paintImage(same, zoom * ratio / 100);
        }
        same = same.convertToFormat(QImage::Format_ARGB32);
        QVERIFY(redPixels(shown) > 100);
        // Antialiased edges may round apart; the picture itself may not.
        const int differing = differingPixels(shown, same, 24);
        QVERIFY2(differing < shown.width() * shown.height() / 1000,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // Zoom and page style given on the command line win over the note's own.
    void zoomAndPageStyleOverrideTheNotes() {
        const NoteContent note = sampleNote();
        const QImage plain = NoteExporter::image(note, {std::nullopt, int(PageNone)});
        const QImage ruled = NoteExporter::image(note, {});
        QCOMPARE(plain.width(), NoteExporter::PageWidth);
        QVERIFY(plain != ruled);
        const QImage doubled = NoteExporter::image(note, {200, std::nullopt});
        QCOMPARE(doubled.width(), 2 * NoteExporter::PageWidth);
        QCOMPARE(doubled.height(), 2 * ruled.height());
    }

    // A note whose own page is wider than the export's is exported whole, wrapped as it is
    // shown; a narrower one keeps the export's width.
    void aNoteWiderThanTheExportIsExportedWhole() {
        NoteContent note = sampleNote();
        note.pageWidth = 800;
        QCOMPARE(NoteExporter::image(note, {}).width(), 800);
        note.pageWidth = 300;
        QCOMPARE(NoteExporter::image(note, {}).width(), NoteExporter::PageWidth);
    }

    // The PDF has one page as large as the note, the note's text, and the strokes drawn
    // where they are on the page.
    void thePdfReadsBackWithPageTextAndStrokes() {
        const NoteContent note = sampleNote();
        const QString pdf = out(QStringLiteral("note.pdf"));
        QString why;
        QVERIFY2(NoteExporter::write(note, pdf, {}, &why), qPrintable(why));
        bool ok = false;
        const QByteArray info = poppler(QStringLiteral("pdfinfo"), {pdf}, &ok);
        QVERIFY2(ok, info.constData());
        QVERIFY2(pageCount(info) == 1, info.constData());
        const QByteArray text =
            poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
        QVERIFY2(ok, text.constData());
        QVERIFY2(text.contains("Export check"), text.constData());
        QVERIFY2(text.contains("second line of the note"), text.constData());
        // Rendered back at 96 dpi, a page unit is a pixel again: the ink lies on its points.
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                 QStringLiteral("-singlefile"), pdf, out(QStringLiteral("page"))},
                &ok);
        QVERIFY(ok);
        const QImage page(out(QStringLiteral("page.png")));
        QCOMPARE(page.width(), NoteExporter::PageWidth);
        for (const Stroke& stroke : note.strokes) {
            const InkPoint& p = stroke.points[10];
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = isRed(page.pixel(int(p.x) + dx, int(p.y) + dy));
            QVERIFY2(near, qPrintable(QStringLiteral("no ink at %1,%2").arg(p.x).arg(p.y)));
        }
        QVERIFY(!isRed(page.pixel(20, 20)));
    }

    // The SVG holds the text as text and every stroke as red paths.
    void theSvgReadsBackWithTextAndStrokePaths() {
        const NoteContent note = sampleNote();
        const QString svg = out(QStringLiteral("note.svg"));
        QString why;
        QVERIFY2(NoteExporter::write(note, svg, {}, &why), qPrintable(why));
        QXmlStreamReader xml(readAll(svg));
        QString text;
        int redPaths = 0;
        bool redGroup = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("g"))
                // Drawn as outlines filled or as lines stroked, the ink's colour says which.
                redGroup =
                    xml.attributes().value(QLatin1String("fill")) == QLatin1String("#d01010") ||
                    xml.attributes().value(QLatin1String("stroke")) == QLatin1String("#d01010");
            if (xml.isStartElement() && xml.name() == QLatin1String("path") && redGroup)
                ++redPaths;
            if (xml.isStartElement() && xml.name() == QLatin1String("text"))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements) + u' ';
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(text.contains(QLatin1String("Export check")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("second line of the note")), qPrintable(text));
        // One path or more a stroke, however the painter splits them.
        QVERIFY2(redPaths >= int(note.strokes.size()), qPrintable(QString::number(redPaths)));
    }

    void theTextFileIsTheNotesText() {
        const NoteContent note = sampleNote();
        const QString txt = out(QStringLiteral("note.TXT"));
        QString why;
        QVERIFY2(NoteExporter::write(note, txt, {}, &why), qPrintable(why));
        QCOMPARE(QString::fromUtf8(readAll(txt)), note.text);
    }

    // A long note prints on as many pages as it needs, its width across the paper.
    void printingBreaksALongNoteIntoPages() {
        NoteContent note = sampleNote();
        for (int i = 0; i < 200; ++i)
            note.text += QStringLiteral("\nline %1").arg(i);
        const QString pdf = out(QStringLiteral("printed.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QVERIFY(NoteExporter::paintPages(note, writer, {}));
        }
        bool ok = false;
        const QByteArray info = poppler(QStringLiteral("pdfinfo"), {pdf}, &ok);
        QVERIFY2(ok, info.constData());
        const int pages = pageCount(info);
        // About 3,700 units of note at 480 units across an A4 page of 679 units down.
        QVERIFY2(pages >= 5 && pages <= 7, info.constData());
        const QByteArray text =
            poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
        QVERIFY(text.contains("line 0") && text.contains("line 199"));
    }

    // What cannot be written says why, and leaves any earlier file whole.
    void aFailedExportSaysWhyAndLeavesNothingTorn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown extension") << "note.doc"
                                           << ".pdf, .png, .svg or .txt";
        QTest::newRow("no extension") << "note"
                                      << ".pdf, .png, .svg or .txt";
        QTest::newRow("missing folder") << "no/such/folder/note.png"
                                        << "Cannot write";
        QTest::newRow("a folder") << "folder.png"
                                  << "Cannot write";
    }
    void aFailedExportSaysWhyAndLeavesNothingTorn() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir(dir_.path()).mkdir(QStringLiteral("folder.png"));
        QString why;
        QVERIFY(!NoteExporter::write(sampleNote(), out(name), {}, &why));
        QVERIFY2(why.contains(reason) && why.contains(name), qPrintable(why));
        QVERIFY(!QFileInfo(out(name)).isFile());
    }

    void anImageTooLargeToHoldIsRefusedAndTheOldFileStays() {
        const QString png = out(QStringLiteral("kept.png"));
        {
            QFile old(png);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old bytes");
        }
        NoteContent tall = sampleNote();
        tall.strokes.back().points.push_back({10, 200000, 1});
        QString why;
        QVERIFY(!NoteExporter::write(tall, png, {1600, std::nullopt}, &why));
        QVERIFY2(why.contains(QLatin1String("too large")), qPrintable(why));
        QCOMPARE(readAll(png), QByteArray("old bytes"));
    }

    // A thumbnail is the first screen, its longer side the size asked for.
    void aThumbnailHasTheSizeAskedFor_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("128") << 128;
        QTest::newRow("256") << 256;
        QTest::newRow("1") << 1;
    }
    void aThumbnailHasTheSizeAskedFor() {
        QFETCH(int, size);
        const QImage thumb = NoteExporter::thumbnail(sampleNote(), size);
        QCOMPARE(std::max(thumb.width(), thumb.height()), size);
        if (size >= 128)
            QVERIFY(redPixels(thumb) > 0);
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
