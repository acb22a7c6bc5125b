/*
 * Turns bursts of kernel notifications into single changed() signals: each one restarts a timer,
 * whose end renews the watches before signalling.
 */
#include "platform/storage/FileWatcher.hpp"

#include "platform/storage/Storage.hpp"

namespace pf {

FileWatcher::FileWatcher(QObject* parent) : QObject(parent) {
    fold_.setSingleShot(true);
    fold_.setInterval(FoldMs);
    connect(&fold_, &QTimer::timeout, this, [this] {
        // A replaced or removed file drops its watch: watch whatever is at the path now.
        arm();
        emit changed();
    });
    // Starting a running timer begins its interval anew: notifications at 0, 60 and 120 ms give
    // one signal at about 220 ms.
    const auto note = [this] { fold_.start(); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, note);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, note);
}

void FileWatcher::watch(const QString& path) {
    // A signal still pending for the old path must not be emitted for the new one.
    fold_.stop();
    path_ = path;
    if (const QStringList watched = watcher_.files() + watcher_.directories(); !watched.isEmpty())
        watcher_.removePaths(watched);
    arm();
}

void FileWatcher::arm() {
    const std::optional<std::filesystem::path> file =
        path_.isEmpty() ? std::nullopt : Storage::hostPath(path_);
    if (!file)
        return;
    const QString host = QString::fromStdString(file->string());
    const QString folder = QString::fromStdString(file->parent_path().string());
    if (!watcher_.directories().contains(folder))
        watcher_.addPath(folder);
    // A missing file cannot be watched; its creation changes the folder, which leads back here.
    if (!watcher_.files().contains(host) && Storage::exists(path_))
        watcher_.addPath(host);
}

} // namespace pf
