/*
 * Takes a stored note out to a host file or a printer. Both ways read and decode the note first,
 * so an unreadable note ends with a message before any dialog opens, while cancelling a dialog
 * ends quietly. The drawing is left to NoteExporter with default options; when it returns false,
 * the failure is shown here.
 */
#include "export/NoteOutput.hpp"

#include "export/NoteExporter.hpp"
#include "model/DevicePath.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"

#include <QPrintDialog>
#include <QPrinter>

using pf::ink::NoteContent;

namespace {

const QString ExportFilter =
    QStringLiteral("PDF document|*.pdf|PNG image|*.png|SVG drawing|*.svg|Plain text|*.txt||");

// The note's file name without its extension.
QString titleOf(const QString& path) {
    const QString name = DevicePath(path).lastComponent();
    // The test is for above 0, so a name that merely starts with a dot stays whole: "a.b.pwi"
    // gives "a.b", but ".pwi" stays ".pwi".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The note as stored, read without following links; a message when it cannot be.
std::optional<NoteContent> readNote(const QString& path, QWidget* owner) {
    std::optional<pf::FileReader> file = pf::Storage::openForReading(path);
    QByteArray bytes;
    // Stays true only while the file is open, reads succeed and the size is within the limit;
    // otherwise nothing is decoded.
    bool whole = file.has_value();
    char buffer[64 * 1024];
    while (whole) {
        const qint64 got = file->read(buffer, sizeof buffer);
        if (got <= 0) {
            // A count of 0 is the normal end; a negative one makes the note unreadable.
            whole = got == 0;
            break;
        }
        // Checked for each piece, so an oversized note stops the loop at most one buffer past the
        // limit instead of being read to its end.
        whole = bytes.size() + got <= pf::ink::NoteCodec::kMaxNoteBytes;
        bytes.append(buffer, got);
    }
    std::optional<NoteContent> note;
    if (whole)
        note = pf::ink::NoteCodec::decode(bytes);
    if (!note)
        pf::Prompts::messageBox(QStringLiteral("Could not open Note: \n%1").arg(path),
                                pf::MessageButtons::Ok, pf::MessageIcon::Error, owner);
    return note;
}

} // namespace

void NoteOutput::exportToFile(const QString& path, QWidget* owner) {
    const std::optional<NoteContent> note = readNote(path, owner);
    if (!note)
        return;
    const std::optional<QString> file = pf::Prompts::saveFile(
        QStringLiteral("Export Note"), ExportFilter, titleOf(path) + QStringLiteral(".pdf"), owner);
    if (!file)
        return;
    QString why;
    if (!NoteExporter::write(*note, *file, {}, &why))
        pf::Prompts::messageBox(why, pf::MessageButtons::Ok, pf::MessageIcon::Error, owner);
}

void NoteOutput::print(const QString& path, QWidget* owner) {
    const std::optional<NoteContent> note = readNote(path, owner);
    if (!note)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(titleOf(path));
    QPrintDialog dialog(&printer, owner);
    if (pf::Prompts::runModal(dialog) != QDialog::Accepted)
        return;
    if (!NoteExporter::paintPages(*note, printer, {}))
        pf::Prompts::messageBox(QStringLiteral("Could not print Note: \n%1").arg(path),
                                pf::MessageButtons::Ok, pf::MessageIcon::Error, owner);
}
