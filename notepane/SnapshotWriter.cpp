/*
 * Writes snapshots of unsaved edits once editing pauses. An edit starts the timer, whose timeout
 * takes the note and queues a write, or a removal when nothing is unsaved. writeNow bypasses the
 * queue and writes on the calling thread.
 */
#include "notepane/SnapshotWriter.hpp"

#include "platform/device/Device.hpp"

#include <QCoreApplication>

SnapshotWriter::SnapshotWriter(Take take, QObject* parent)
    : QObject(parent), take_(std::move(take)) {
    delay_.setSingleShot(true);
    delay_.setInterval(DelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] { writeLater(); });
    // One thread, so the writes and removals land in the order they were asked for.
    worker_.setMaxThreadCount(1);
}

SnapshotWriter::~SnapshotWriter() {
    worker_.waitForDone();
}

std::filesystem::path SnapshotWriter::file() {
    return pf::Device::snapshotFolder() /
           (std::to_string(QCoreApplication::applicationPid()) + ".snapshot");
}

void SnapshotWriter::edited() {
    // Starting a running timer restarts it: edits at 0 and 1.5 seconds give one write at 3.5.
    delay_.start();
}

void SnapshotWriter::discard() {
    delay_.stop();
    worker_.start([path = file()] {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    });
}

void SnapshotWriter::writeLater() {
    const std::optional<NoteSnapshot> snapshot = take_();
    if (!snapshot) {
        discard();
        return;
    }
    worker_.start(
        [path = file(), bytes = snapshot->encode()] { pf::Device::replaceFile(path, bytes); });
}

bool SnapshotWriter::writeNow() {
    delay_.stop();
    // A queued older write or removal could otherwise land after this one and undo it.
    worker_.waitForDone();
    const std::optional<NoteSnapshot> snapshot = take_();
    return snapshot && pf::Device::replaceFile(file(), snapshot->encode());
}

void SnapshotWriter::wait() {
    worker_.waitForDone();
}
