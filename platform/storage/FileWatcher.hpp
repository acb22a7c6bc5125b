#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace pf {

/// Tells when one file of the storage may have changed: written in place, replaced by another
/// file, removed or created again, by any program. It watches the file and its folder through
/// the kernel's file notifications and folds what comes within `FoldMs` into one signal; the
/// receiver compares the file with what it knows to learn what, if anything, changed.
class FileWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int FoldMs = 100;

    explicit FileWatcher(QObject* parent = nullptr);

    /// Watches the file at the device path `path` from now on; an empty path watches nothing.
    void watch(const QString& path);
    const QString& path() const { return path_; }

signals:
    /// The file at path() may have changed.
    void changed();

private:
    void arm();

    QFileSystemWatcher watcher_;
    QTimer fold_;
    QString path_;
};

} // namespace pf
