/*
 * Walks the user through work left by earlier runs, first turning leftover snapshots into recovery
 * copies and then asking about each copy in turn. A file is removed only once its content has been
 * stored elsewhere or the user has discarded it, so a failure at any step leaves it for a later
 * start. The path of the last successful restore is remembered in restored_, and that note alone
 * is opened at the end.
 */
#include "app/RecoveryOffer.hpp"

#include "app/CMainFrame.hpp"
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "model/UniquePath.hpp"
#include "notepane/CNotesPreview.hpp"
#include "notepane/NoteRecovery.hpp"
#include "notepane/NoteSnapshot.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"
#include "tree/CQuilleryView.hpp"

#include <QDateTime>

namespace {

QString hostText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The origin file goes first: if the run ends between the two removals, the copy is still there to
// be offered, only without its note's path. Errors are ignored, and a copy that could not be
// removed stays on disk.
void removeCopy(const std::filesystem::path& copy) {
    std::error_code ec;
    std::filesystem::remove(NoteRecovery::originOf(copy), ec);
    std::filesystem::remove(copy, ec);
}

} // namespace

void RecoveryOffer::run() {
    // Must come before the loop, so that the copies made from snapshots are offered in this same
    // start.
    adoptSnapshots();
    for (const std::filesystem::path& copy : pf::Device::recoveryCopies())
        offer(copy);
    if (restored_.isEmpty())
        return;
    CQuilleryDoc* doc = static_cast<CQuilleryDoc*>(frame_.document());
    doc->ActiveFileName = restored_;
    // The rebuilt tree shows the restored note and selects it, which opens it.
    if (CQuilleryView* tree = frame_.tree())
        tree->Refresh();
    // Sent only when the refresh did not already open the note, so it is not opened twice.
    if (frame_.notePane() && frame_.notePane()->CurrentPath() != restored_)
        doc->updateAllViews(nullptr, HINT_OPEN_NOTE);
}

void RecoveryOffer::adoptSnapshots() {
    for (const std::filesystem::path& file : pf::Device::endedSnapshots()) {
        const std::optional<QByteArray> bytes = pf::Device::readFile(file);
        if (!bytes)
            continue; // left where it is, for the next start
        const std::optional<NoteSnapshot> snapshot = NoteSnapshot::decode(*bytes);
        std::optional<std::filesystem::path> kept;
        if (snapshot) {
            kept = NoteRecovery::keep(snapshot->notePath, snapshot->note);
        } else {
            // Kept whole where the user can find it, and never offered as a note.
            const QString name =
                QStringLiteral("Unreadable ") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
                QStringLiteral(".snapshot");
            kept = pf::Device::keepRecovered(name, *bytes);
            if (kept)
                tellUnreadable(*kept);
        }
        // The snapshot is deleted only after its content was kept. A run that ends in between
        // leaves the work twice rather than not at all.
        if (kept) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    }
}

void RecoveryOffer::offer(const std::filesystem::path& copy) {
    const std::optional<QByteArray> note = pf::Device::readFile(copy);
    // Decoding serves only as a check; a restore writes the bytes as they were read.
    if (!note || !pf::ink::NoteCodec::decode(*note)) {
        std::filesystem::path aside = copy;
        // Appends to the file name itself: "a.pwi" becomes "a.pwi.unreadable". If the rename
        // fails, the message names the old place, where the file still is.
        aside += ".unreadable";
        std::error_code ec;
        std::filesystem::rename(copy, aside, ec);
        tellUnreadable(ec ? copy : aside);
        return;
    }
    QString origin;
    // Without a usable origin the copy is shown by its own file name, goes to the root folder when
    // opened as a new note, and is not offered for putting back.
    if (const auto named = pf::Device::readFile(NoteRecovery::originOf(copy))) {
        origin = QString::fromUtf8(*named);
        if (!pf::Storage::isValidPath(origin) || !IsNote(origin))
            origin.clear();
    }
    const QString shown = origin.isEmpty() ? hostText(copy.filename()) : origin;
    const QString kept = QStringLiteral("Unsaved work from an earlier run was kept for:\n") +
                         shown + QStringLiteral("\n\n");
    if (ask(kept + QStringLiteral("Open it as a new note?")) == pf::IdYes) {
        const QString path =
            !origin.isEmpty() && !pf::Storage::exists(origin) ? origin : besidePath(origin);
        // When the write fails, the copy stays and no further question is asked about it.
        if (writeNote(path, *note)) {
            removeCopy(copy);
            restored_ = path;
        }
        return;
    }
    if (!origin.isEmpty() && pf::Storage::exists(origin) &&
        ask(QStringLiteral("Put it back into the note itself?\n") + origin +
            QStringLiteral("\n\nWhat the note holds now is replaced.")) == pf::IdYes) {
        if (writeNote(origin, *note)) {
            removeCopy(copy);
            restored_ = origin;
        }
        return;
    }
    // Only an explicit No deletes; any other answer keeps the copy.
    if (ask(kept + QStringLiteral("Keep it for the next start? No discards it.")) == pf::IdNo)
        removeCopy(copy);
}

bool RecoveryOffer::writeNote(const QString& path, const QByteArray& note) {
    std::optional<pf::AtomicFile> file = pf::Storage::createForWriting(path);
    // Each step runs only if the one before succeeded. A false result tells offer() to leave the
    // recovery copy alone.
    if (file && file->write(note) && file->commit())
        return true;
    pf::Prompts::messageBox(QStringLiteral("Could not save Note"), pf::MessageButtons::Ok,
                            pf::MessageIcon::Warning, &frame_);
    return false;
}

QString RecoveryOffer::besidePath(const QString& notePath) const {
    const auto* doc = static_cast<const CQuilleryDoc*>(frame_.document());
    const DevicePath note(notePath);
    // The note's folder may have been removed since the earlier run, in which case the root folder
    // takes its place.
    const DevicePath folder = notePath.isEmpty() || !pf::Storage::isFolder(note.parent().toString())
                                  ? DevicePath(doc->rootFolder)
                                  : note.parent();
    QString stem = notePath.isEmpty() ? QStringLiteral("Note") : note.lastComponent();
    // Drops the four characters of ".pwi", so "\Work\Plan.pwi" leads to "\Work\Plan
    // (recovered).pwi".
    if (IsNote(stem))
        stem.chop(4);
    return UniquePath(folder, stem + QStringLiteral(" (recovered)"), QLatin1String(".pwi"));
}

int RecoveryOffer::ask(const QString& text) const {
    return pf::Prompts::messageBox(text, pf::MessageButtons::YesNo, pf::MessageIcon::Question,
                                   &frame_);
}

void RecoveryOffer::tellUnreadable(const std::filesystem::path& keptAt) const {
    pf::Prompts::messageBox(
        QStringLiteral("Unsaved work from an earlier run could not be read. It is kept in:\n") +
            hostText(keptAt),
        pf::MessageButtons::Ok, pf::MessageIcon::Warning, &frame_);
}
