#pragma once

#include "search/NoteIndex.hpp"
#include "search/ReadAhead.hpp"
#include "search/SearchHit.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <utility>

/// Keeps the search index equal to the notes under the root folder and answers searches;
/// lives on a thread of its own, so no index or note I/O runs on the window's thread.
///
/// Notes to read wait in a queue that is worked off in batches of half a second, one
/// transaction each, between which the thread takes its other requests: a search during a
/// long build answers from what is indexed so far, and a changed note goes ahead of the build.
/// The notes are read a chunk ahead on another thread while the chunk before is indexed.
class IndexWorker : public QObject {
    Q_OBJECT
public:
    /// A queue this long is indexed in bulk mode (see NoteIndex::beginBulk): a first index,
    /// or a tree whose notes all changed.
    static constexpr std::size_t BulkNotes = 2000;

    /// `latestSearch`: the newest search asked for; older ones still waiting are dropped.
    /// `stopping`: set when the thread is to end; a walk of the notes then ends unused.
    IndexWorker(std::filesystem::path file, const std::atomic<int>& latestSearch,
                const std::atomic<bool>& stopping);

    /// Opens the index (making it, or replacing a damaged or foreign file).
    void open();
    /// Makes the index hold exactly the notes under `root`, reading only the notes that are
    /// new or whose stamp changed. `request` numbers the call for idle().
    void sync(const QString& root, int request);
    /// Brings the index up to date for files or folders at `paths` that changed, appeared or
    /// went away.
    void recheck(const QStringList& paths, int request);
    /// Searches for the words of `typed`, answering with found().
    void find(int ticket, const QString& typed, int limit);

signals:
    /// The index file had to be made anew: the old one was damaged or not an index.
    void replaced();
    /// Notes read of the notes queued since the queue was last empty; 0 of all of them as a
    /// sync starts reading.
    void progress(int done, int total);
    /// The queue is empty after every request up to `request`: the index holds `notes`
    /// notes, `unreadable` of them unreadable.
    void idle(int request, int notes, int unreadable);
    void found(int ticket, const SearchHits& hits);

private:
    using Pending = ReadAhead::Pending;

    void rescan();
    void pump();
    void schedulePump();
    /// Ends a bulk build and tells that the queue is empty.
    void becomeIdle();
    void readAhead();
    /// Puts the notes being read ahead back at the front of the queue, their reads unused.
    void unreadAhead();
    void store(const ReadAhead::Note& note);
    /// Replaces a damaged index and queues every note again; true when it was damaged.
    bool recoverFromDamage();
    bool isUnderRoot(const QString& path) const;

    NoteIndex index_;
    const std::atomic<int>& latestSearch_;
    const std::atomic<bool>& stopping_;
    QString root_;
    bool synced_ = false;
    std::deque<Pending> queue_;
    ReadAhead ahead_;
    int done_ = 0;
    int total_ = 0;
    bool pumpScheduled_ = false;
    int request_ = 0; ///< the last sync or recheck taken
};
