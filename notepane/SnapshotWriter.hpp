#pragma once

#include "notepane/NoteSnapshot.hpp"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

/// Keeps a snapshot of the open note's unsaved edits in the device folder, so that a crash or
/// a power loss loses at most the last few seconds of work.
///
/// Each edit restarts a short delay; when it runs out, the note is taken (on this thread, it
/// is a copy in memory) and written by a worker thread, which replaces the snapshot file as a
/// whole. Writes and removals run in the order they were asked for.
class SnapshotWriter : public QObject {
    Q_OBJECT
public:
    /// The pause after the last edit before a snapshot is written.
    static constexpr int DelayMs = 2000;
    /// The note as it stands, or nullopt when there is nothing unsaved to keep.
    using Take = std::function<std::optional<NoteSnapshot>()>;

    explicit SnapshotWriter(Take take, QObject* parent = nullptr);
    /// Waits for the writes asked for; the snapshot file stays.
    ~SnapshotWriter() override;

    /// The note was edited: a snapshot follows after the delay.
    void edited();
    /// Nothing unsaved is left (saved, or dropped by the user): no snapshot is kept.
    void discard();
    /// Writes the snapshot at once and waits for it; false when nothing was written.
    bool writeNow();
    /// Waits until every write and removal asked for is done.
    void wait();

    /// This program's snapshot file: `Snapshots/<process id>.snapshot` in the device folder.
    static std::filesystem::path file();

private:
    void writeLater();

    Take take_;
    QTimer delay_;
    QThreadPool worker_;
};
