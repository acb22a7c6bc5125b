#pragma once

#include "search/SearchHit.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <filesystem>

class IndexWorker;

/// Finds notes by their words: the search index of the notes under the root folder, kept up
/// to date and searched on a thread of its own. Every call returns at once; answers come as
/// signals on the caller's thread.
class NoteSearch : public QObject {
    Q_OBJECT
public:
    /// Starts the thread and opens the index in `file` there.
    explicit NoteSearch(const std::filesystem::path& file, QObject* parent = nullptr);
    /// Stops the thread after the batch it is working on; a walk of the notes ends early.
    ~NoteSearch() override;

    /// Makes the index follow the notes under `root`, reading the ones that changed.
    void sync(const QString& root);
    /// The files or folders at `paths` changed, appeared or went away.
    void recheck(const QStringList& paths);
    /// Searches for every word of `typed` (prefixes, any case and accents); the answer is
    /// found() with the returned ticket. A newer search drops older ones still waiting.
    int find(const QString& typed, int limit);

    /// The last progress reported.
    int done() const { return done_; }
    int total() const { return total_; }
    /// True from a sync or recheck until the index has caught up with every one asked for.
    bool isBusy() const { return idleAfter_ < requests_; }
    /// What the index held when it was last idle.
    int notes() const { return notes_; }
    int unreadable() const { return unreadable_; }

signals:
    void replaced();
    void progress(int done, int total);
    void idle(int notes, int unreadable);
    void found(int ticket, const SearchHits& hits);

private:
    QThread thread_;
    IndexWorker* worker_;
    std::atomic<int> latestSearch_{0};
    std::atomic<bool> stopping_{false};
    int done_ = 0;
    int total_ = 0;
    int requests_ = 0;  ///< syncs and rechecks asked for
    int idleAfter_ = 0; ///< the last of them the index has caught up with
    int notes_ = 0;
    int unreadable_ = 0;
};
