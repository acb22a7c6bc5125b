#include "search/IndexWorker.hpp"

#include "model/DevicePath.hpp"
#include "search/MatchExpression.hpp"
#include "search/NoteCollector.hpp"

#include <QElapsedTimer>

namespace {

// The index knows a note's size and modification time; a note is read again when they change.
bool sameVersion(const pf::Storage::Stamp& a, const pf::Storage::Stamp& b) {
    return a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// A batch ends after this long, so that searches and changes wait no longer than that.
constexpr qint64 BatchMs = 500;
// Notes read ahead at a time.
constexpr std::size_t ChunkNotes = 128;
} // namespace

IndexWorker::IndexWorker(std::filesystem::path file, const std::atomic<int>& latestSearch,
                         const std::atomic<bool>& stopping)
    : index_(std::move(file)), latestSearch_(latestSearch), stopping_(stopping) {}

void IndexWorker::open() {
    if (index_.open() == NoteIndex::Opened::Replaced)
        emit replaced();
}

void IndexWorker::sync(const QString& root, int request) {
    root_ = root;
    synced_ = true;
    request_ = request;
    rescan();
}

void IndexWorker::rescan() {
    if (!index_.isOpen()) {
        schedulePump();
        return;
    }
    const NoteCollector::Stamps notes = NoteCollector::below(root_, stopping_);
    // A walk cut short is not the whole: nothing may be forgotten for it.
    if (stopping_.load())
        return;
    const QHash<QString, pf::Storage::Stamp> known = index_.stamps(QStringLiteral("\\"));
    index_.begin();
    for (auto it = known.begin(); it != known.end(); ++it) {
        if (!notes.contains(it.key()))
            index_.remove(it.key());
    }
    index_.commit();
    if (recoverFromDamage())
        return;
    unreadAhead();
    queue_.clear();
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        const auto old = known.constFind(it.key());
        if (old == known.end() || !sameVersion(*old, it.value()))
            queue_.emplace_back(it.key(), it.value());
    }
    done_ = 0;
    total_ = static_cast<int>(queue_.size());
    if (total_ > 0)
        emit progress(0, total_);
    schedulePump();
}

void IndexWorker::recheck(const QStringList& paths, int request) {
    request_ = request;
    if (!index_.isOpen() || !synced_) {
        schedulePump();
        return;
    }
    for (const QString& path : paths) {
        if (DevicePath(root_).isWithin(DevicePath(path))) {
            // The root folder itself or a folder above it changed.
            rescan();
            return;
        }
        if (!isUnderRoot(path))
            continue;
        // What is being read ahead may be older than this change: it is read again after it.
        unreadAhead();
        const NoteCollector::Stamps notes = NoteCollector::at(path, stopping_);
        if (stopping_.load())
            return;
        const QHash<QString, pf::Storage::Stamp> known = index_.stamps(path);
        index_.begin();
        for (auto it = known.begin(); it != known.end(); ++it) {
            if (!notes.contains(it.key()))
                index_.remove(it.key());
        }
        index_.commit();
        for (auto it = notes.begin(); it != notes.end(); ++it) {
            const auto old = known.constFind(it.key());
            if (old == known.end() || !sameVersion(*old, it.value())) {
                queue_.emplace_front(it.key(), it.value());
                ++total_;
            }
        }
    }
    if (recoverFromDamage())
        return;
    schedulePump();
}

void IndexWorker::find(int ticket, const QString& typed, int limit) {
    if (ticket < latestSearch_.load())
        return;
    SearchHits hits = index_.search(MatchExpression::fromTyped(typed), limit);
    if (recoverFromDamage())
        hits.clear();
    // Between a change of root and its sync the index may still hold notes of the old root.
    hits.removeIf([this](const SearchHit& hit) { return !isUnderRoot(hit.path); });
    emit found(ticket, hits);
}

void IndexWorker::schedulePump() {
    if (pumpScheduled_)
        return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(this, &IndexWorker::pump, Qt::QueuedConnection);
}

void IndexWorker::pump() {
    pumpScheduled_ = false;
    readAhead();
    if (!ahead_.isReading()) {
        becomeIdle();
        return;
    }
    if (std::size_t(total_ - done_) >= BulkNotes)
        index_.beginBulk();
    QElapsedTimer batch;
    batch.start();
    index_.begin();
    while (ahead_.isReading() && batch.elapsed() < BatchMs) {
        const std::vector<ReadAhead::Note> chunk = ahead_.take();
        readAhead();
        for (const ReadAhead::Note& note : chunk)
            store(note);
        done_ += static_cast<int>(chunk.size());
    }
    index_.commit();
    if (recoverFromDamage())
        return;
    emit progress(done_, total_);
    if (!ahead_.isReading()) {
        done_ = total_ = 0;
        becomeIdle();
    } else {
        schedulePump();
    }
}

void IndexWorker::becomeIdle() {
    // What was indexed in bulk is made durable before the index counts as up to date.
    index_.endBulk();
    if (recoverFromDamage())
        return;
    emit idle(request_, index_.count(), index_.unreadableCount());
}

void IndexWorker::readAhead() {
    if (ahead_.isReading() || queue_.empty())
        return;
    std::vector<Pending> chunk;
    while (!queue_.empty() && chunk.size() < ChunkNotes) {
        chunk.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    ahead_.start(std::move(chunk));
}

void IndexWorker::unreadAhead() {
    if (!ahead_.isReading())
        return;
    const std::vector<ReadAhead::Note> chunk = ahead_.take();
    for (auto it = chunk.rbegin(); it != chunk.rend(); ++it)
        queue_.push_front(it->pending);
}

void IndexWorker::store(const ReadAhead::Note& note) {
    if (note.text) {
        index_.put(note.pending.first, note.pending.second, *note.text);
    } else if (note.now) {
        // Still there but not a note that can be read: skipped until it changes.
        index_.putUnreadable(note.pending.first, *note.now);
    } else {
        index_.remove(note.pending.first);
    }
}

bool IndexWorker::recoverFromDamage() {
    if (!index_.isDamaged())
        return false;
    unreadAhead();
    queue_.clear();
    if (index_.replace()) {
        emit replaced();
        rescan();
    } else {
        schedulePump();
    }
    return true;
}

bool IndexWorker::isUnderRoot(const QString& path) const {
    return path != root_ && DevicePath(path).isWithin(DevicePath(root_));
}
