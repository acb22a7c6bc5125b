/*
 * Draws a note through PageRenderer into a file, an image or a paged device, or writes out its
 * text. For files, the name's ending picks the format, that format's writer fills a QSaveFile, and
 * only a successful write is committed, so a failed export leaves an earlier file of that name as
 * it was. The sizes follow one chain: the page in units at 100 %, the scale from the zoom, and
 * their product rounded up to whole pixels.
 */
#include "export/NoteExporter.hpp"

#include "platform/ink/InkEditor.hpp"
#include "platform/ink/PageRenderer.hpp"

#include <QFileInfo>
#include <QImageWriter>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <memory>

using pf::ink::NoteContent;
using pf::ink::PageRenderer;

namespace {

// Room below the last line or stroke, as the window leaves below a short note.
constexpr qreal BottomRoom = 8;
// Page units are pixels at 100 %: 96 of them an inch, as on a screen.
constexpr int UnitsPerInch = 96;

// Applies the page style only when the options set one. The zoom is left to scaleOf, so the
// renderer works in page units.
std::unique_ptr<PageRenderer> rendererFor(const NoteContent& note, const ExportOptions& options) {
    auto renderer = std::make_unique<PageRenderer>(note, NoteExporter::PageWidth);
    if (options.pageStyle)
        renderer->setPageStyle(*options.pageStyle);
    return renderer;
}

// The whole page: at least one screen, and everything the note holds.
QSizeF pageOf(const PageRenderer& renderer) {
    // A height of 500.2 gives ceil(508.2) = 509 units, unless ScreenHeight is larger.
    const QSizeF extent = renderer.pageSize();
    return {extent.width(),
            std::max<qreal>(NoteExporter::ScreenHeight, std::ceil(extent.height() + BottomRoom))};
}

// The option's zoom, or else the note's own, is held within the editor's limits before it becomes
// a factor: 150 within them gives 1.5.
qreal scaleOf(const NoteContent& note, const ExportOptions& options) {
    return std::clamp(options.zoom.value_or(note.zoom), pf::ink::InkEditor::MinZoom,
                      pf::ink::InkEditor::MaxZoom) /
           100.0;
}

// Rounding up keeps the page's last partial pixel: 101 units at 0.75 are 75.75, so 76 pixels.
// Neither side falls below 1.
QSize deviceSize(QSizeF page, qreal scale) {
    return {std::max(1, int(std::ceil(page.width() * scale))),
            std::max(1, int(std::ceil(page.height() * scale)))};
}

QImage paintedImage(const PageRenderer& renderer, QSizeF page, qreal scale) {
    const QSize size = deviceSize(page, scale);
    // Four bytes a pixel, counted in 64 bits because 30000 x 30000 x 4 would overflow an int. The
    // check comes before the memory is taken, and callers get a null image.
    if (qint64(size.width()) * size.height() * 4 > NoteExporter::MaxImageBytes)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    renderer.paintImage(image, scale);
    return image;
}

// Fits the page's width to the device and cuts its height into slices, one for each device page. A
// device of 480 x 640 and a page 240 units wide give scale 2 and a step of 320 units; a note 700
// units high then takes three pages, starting at 0, 320 and 640.
bool paintOnPages(const PageRenderer& renderer, QPagedPaintDevice& device) {
    const QSizeF page = pageOf(renderer);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const qreal scale = device.width() / page.width();
    const qreal step = device.height() / scale;
    for (qreal top = 0;; top += step) {
        painter.save();
        painter.scale(scale, scale);
        // Coming after the scale, the shift is in page units; it brings the slice's top to the top
        // of the sheet. The save and restore around it stop the shifts from adding up.
        painter.translate(0, -top);
        renderer.paint(painter, QRectF(0, top, page.width(), step));
        painter.restore();
        // Less than half a unit left is rounding, not a page.
        if (top + step >= page.height() - 0.5)
            break;
        // Asked for only while part of the note is left, so no blank page follows the last one.
        if (!device.newPage())
            return false;
    }
    return painter.end();
}

bool writePdf(const NoteContent& note, const ExportOptions& options, QSaveFile& file) {
    const auto renderer = rendererFor(note, options);
    // The zoom decides only the sheet's size here; paintOnPages works out its scale from the
    // sheet's width.
    const QSize size = deviceSize(pageOf(*renderer), scaleOf(note, options));
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Quillery"));
    pdf.setResolution(UnitsPerInch);
    // One page as large as the note: the PDF shows it as the window does, without breaks.
    const QSizeF points(size.width() * 72.0 / UnitsPerInch, size.height() * 72.0 / UnitsPerInch);
    // ExactMatch keeps Qt from swapping the size for a standard one close to it. Without margins
    // the device's width and height are those of the whole sheet, which paintOnPages relies on.
    pdf.setPageLayout(
        QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF()));
    return paintOnPages(*renderer, pdf);
}

bool writeSvg(const NoteContent& note, const ExportOptions& options, QSaveFile& file) {
    const auto renderer = rendererFor(note, options);
    const QSizeF page = pageOf(*renderer);
    const qreal scale = scaleOf(note, options);
    const QSize size = deviceSize(page, scale);
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setResolution(UnitsPerInch);
    svg.setSize(size);
    // With the view box equal to the size, one SVG unit is one pixel, and the zoom comes from the
    // painter's scale alone.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QFileInfo(file.fileName()).completeBaseName());
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    painter.scale(scale, scale);
    renderer->paint(painter, QRectF(QPointF(0, 0), page));
    return painter.end();
}

} // namespace

// Upper and lower case are alike and only the last suffix counts: "a.txt.PDF" is a PDF.
std::optional<NoteExporter::Format> NoteExporter::formatOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("svg"))
        return Format::Svg;
    if (suffix == QLatin1String("txt"))
        return Format::Text;
    return std::nullopt;
}

bool NoteExporter::write(const NoteContent& note, const QString& fileName,
                         const ExportOptions& options, QString* error) {
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Settled before the file is opened, so an unknown ending touches nothing on disk.
    const std::optional<Format> format = formatOf(fileName);
    if (!format)
        return failed(QStringLiteral("%1: the file to write must end in .pdf, .png, .svg or .txt.")
                          .arg(fileName));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    bool written = false;
    switch (*format) {
    case Format::Pdf:
        written = writePdf(note, options, file);
        break;
    case Format::Png: {
        const QImage picture = image(note, options);
        if (picture.isNull()) {
            file.cancelWriting();
            return failed(QStringLiteral("Cannot write %1: the note is too large for an image at "
                                         "this zoom.")
                              .arg(fileName));
        }
        QImageWriter writer(&file, "png");
        written = writer.write(picture);
        break;
    }
    case Format::Svg:
        written = writeSvg(note, options, file);
        break;
    case Format::Text: {
        const QByteArray text = note.text.toUtf8();
        // A failed write returns -1 and a partial one a smaller count, so both differ from the
        // size; an empty text writes 0 bytes and succeeds.
        written = file.write(text) == text.size();
        break;
    }
    }
    if (!written) {
        // Taken before cancelWriting, which sets an error of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(QStringLiteral("Cannot write %1: %2").arg(fileName, why));
    }
    if (!file.commit())
        return failed(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    return true;
}

QImage NoteExporter::image(const NoteContent& note, const ExportOptions& options) {
    const auto renderer = rendererFor(note, options);
    return paintedImage(*renderer, pageOf(*renderer), scaleOf(note, options));
}

// The zoom in the options has no effect here, as the page is fitted to the device's width.
bool NoteExporter::paintPages(const NoteContent& note, QPagedPaintDevice& device,
                              const ExportOptions& options) {
    return paintOnPages(*rendererFor(note, options), device);
}

// Takes the note's first screen at any zoom and scales its longer side to `size` pixels; a size
// below 1 counts as 1.
QImage NoteExporter::thumbnail(const NoteContent& note, int size) {
    const auto renderer = rendererFor(note, {});
    const QSizeF screen(PageWidth, ScreenHeight);
    const qreal scale = qreal(std::max(1, size)) / std::max(screen.width(), screen.height());
    return paintedImage(*renderer, screen, scale);
}
