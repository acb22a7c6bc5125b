#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

class CMainFrame;

/// At start, offers back the unsaved work that an earlier run left behind: the snapshot of a
/// run that ended without closing (a crash, kill -9, a power loss) and the recovery copies
/// (a save that failed, a close on a termination signal with auto-save off).
///
/// Each copy is offered as a new note (at its note's path when that is free, else beside it),
/// then back into its note after a question, then kept for the next start or discarded.
/// Nothing is written over a note without a Yes, and what cannot be read is kept and named.
class RecoveryOffer {
public:
    explicit RecoveryOffer(CMainFrame& frame) : frame_(frame) {}

    /// Turns the ended runs' snapshots into recovery copies, asks about each copy and opens
    /// the last note restored.
    void run();

private:
    void adoptSnapshots();
    void offer(const std::filesystem::path& copy);
    /// Writes `note` (note file bytes) to the storage at `path` as a whole.
    bool writeNote(const QString& path, const QByteArray& note);
    /// A free path for a new note beside `notePath` (in the root folder without one).
    QString besidePath(const QString& notePath) const;
    int ask(const QString& text) const;
    void tellUnreadable(const std::filesystem::path& keptAt) const;

    CMainFrame& frame_;
    QString restored_;
};
