/*
 * Posts each request to a worker living on its own thread and takes the answers back as queued
 * signals, so the counters are touched by the owner's thread only. The newest search ticket and
 * the stop flag are atomics because both threads use them. Syncs and rechecks share one numbering,
 * and idle brings back the number it has reached.
 */
#include "search/NoteSearch.hpp"

#include "search/IndexWorker.hpp"

NoteSearch::NoteSearch(const std::filesystem::path& file, QObject* parent)
    : QObject(parent), worker_(new IndexWorker(file, latestSearch_, stopping_)) {
    // Queued signals copy their arguments, which needs the type registered.
    qRegisterMetaType<SearchHits>();
    thread_.setObjectName(QStringLiteral("search index"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &IndexWorker::replaced, this, &NoteSearch::replaced);
    connect(worker_, &IndexWorker::progress, this, [this](int done, int total) {
        done_ = done;
        total_ = total;
        emit progress(done, total);
    });
    // If three requests were made and this reports 2, isBusy() stays true.
    connect(worker_, &IndexWorker::idle, this, [this](int request, int notes, int unreadable) {
        idleAfter_ = request;
        notes_ = notes;
        unreadable_ = unreadable;
        emit idle(notes, unreadable);
    });
    connect(worker_, &IndexWorker::found, this, [this](int ticket, const SearchHits& hits) {
        // An answer overtaken by a newer search is of no use to anyone.
        if (ticket == latestSearch_.load())
            emit found(ticket, hits);
    });
    thread_.start(QThread::LowPriority);
    // Queued first, so the index is opened before any request runs.
    QMetaObject::invokeMethod(worker_, &IndexWorker::open, Qt::QueuedConnection);
}

NoteSearch::~NoteSearch() {
    // Set before quit(), which takes effect only once the worker's running call returns.
    stopping_.store(true);
    thread_.quit();
    thread_.wait();
}

void NoteSearch::sync(const QString& root) {
    const int request = ++requests_;
    QMetaObject::invokeMethod(worker_,
                              [worker = worker_, root, request] { worker->sync(root, request); });
}

void NoteSearch::recheck(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    const int request = ++requests_;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, paths, request] { worker->recheck(paths, request); });
}

int NoteSearch::find(const QString& typed, int limit) {
    // fetch_add gives the old value: the first ticket is 1.
    const int ticket = latestSearch_.fetch_add(1) + 1;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, ticket, typed, limit] { worker->find(ticket, typed, limit); });
    return ticket;
}
