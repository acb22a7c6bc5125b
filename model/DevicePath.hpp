#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

/// A path on the device's storage, "\My Documents\Work\Plan.pwi": components joined by
/// backslashes, the root "\" the only one that ends in one. It says what a path means (its
/// folder, its name, what lies below it); whether anything is there is the storage's business.
class DevicePath {
public:
    DevicePath() = default;
    explicit DevicePath(QString path) : path_(std::move(path)) {}

    const QString& toString() const { return path_; }
    bool isEmpty() const { return path_.isEmpty(); }

    /// The folder that holds this entry: everything before the last backslash, the root "\" for
    /// an entry at the top, empty for a path without a backslash.
    DevicePath parent() const;
    /// The last component: everything after the last backslash.
    QString lastComponent() const;
    /// The path of `name` in this folder. The root "\" already ends in the separator.
    DevicePath child(QStringView name) const;
    /// True when `path` is the path of `name` in the folder `folder`, as child() joins them:
    /// compared in place, with no path made.
    static bool joins(QStringView path, QStringView folder, QStringView name);
    /// True when this path is `folder` itself or lies below it.
    bool isWithin(const DevicePath& folder) const;
    /// Where this path is after the entry at `from` moved to `to`: `to` itself, or the same
    /// place below it; nullopt when this path is neither `from` nor below it.
    std::optional<DevicePath> movedUnder(const DevicePath& from, const DevicePath& to) const;

    friend bool operator==(const DevicePath&, const DevicePath&) = default;

private:
    QString path_;
};
