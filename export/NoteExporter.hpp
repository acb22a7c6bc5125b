#pragma once

#include "export/ExportOptions.hpp"
#include "platform/format/NoteContent.hpp"

#include <QImage>
#include <QString>
#include <optional>

class QPagedPaintDevice;

/// Draws a note outside the window, through the editor's own painting: as a PDF, PNG or SVG
/// file, as plain text, on a printer, or as a thumbnail.
class NoteExporter {
public:
    enum class Format { Pdf, Png, Svg, Text };

    /// The width of the page in page units: the window's first width, so an export wraps
    /// the text as the window does when it starts.
    static constexpr int PageWidth = 480;
    /// The height of the first screen of a note, in page units: what a thumbnail shows.
    static constexpr int ScreenHeight = 640;
    /// An image larger than this many bytes is refused rather than allocated.
    static constexpr qint64 MaxImageBytes = qint64{1} << 30;

    /// The format `fileName`'s extension names (any case), or nullopt.
    static std::optional<Format> formatOf(const QString& fileName);

    /// Writes `note` to the host file `fileName` in the format its extension names, whole or
    /// not at all (an existing file is replaced only by a complete export). False with the
    /// reason in `error` when it could not.
    static bool write(const pf::ink::NoteContent& note, const QString& fileName,
                      const ExportOptions& options, QString* error);
    /// The whole page of `note` as an image at the zoom; a null image when it would exceed
    /// MaxImageBytes.
    static QImage image(const pf::ink::NoteContent& note, const ExportOptions& options);
    /// Paints `note` across as many pages of `device` as it needs, the page's width filling
    /// the paper's width. False when the device cannot be painted on.
    static bool paintPages(const pf::ink::NoteContent& note, QPagedPaintDevice& device,
                           const ExportOptions& options);
    /// The note's first screen scaled to fit `size` x `size` pixels, the longer side `size`
    /// long.
    static QImage thumbnail(const pf::ink::NoteContent& note, int size);
};
