#pragma once

#include "platform/storage/Storage.hpp"
#include "search/SearchHit.hpp"

#include <QHash>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

/// The search index: an SQLite file with every indexed note's path, stamp, name and typed
/// text, searched through FTS5 (words folded for case and accents, prefixes indexed).
///
/// One object is one connection, used by one thread. A file that is not this program's
/// index of this layout (damaged, another program's, another version) is set aside as
/// "<file>.damaged" and a new index is made in its place: the index holds nothing that cannot
/// be read again from the notes.
class NoteIndex {
public:
    enum class Opened {
        Existing, ///< the index that was there
        Created,  ///< a new index where there was none
        Replaced, ///< a new index; the file that was there was set aside
    };

    explicit NoteIndex(std::filesystem::path file);
    ~NoteIndex();
    NoteIndex(const NoteIndex&) = delete;
    NoteIndex& operator=(const NoteIndex&) = delete;

    /// Opens the index, making or replacing it as needed; nullopt when no index could be
    /// opened at all (the folder cannot be written, for example).
    std::optional<Opened> open();
    /// Sets the open file aside and starts an empty index in its place.
    bool replace();
    bool isOpen() const { return db_ != nullptr; }
    /// True once SQLite found the file damaged in use; only replace() helps then.
    bool isDamaged() const { return damaged_; }
    const std::filesystem::path& file() const { return file_; }

    /// The indexed notes at or below `path` ("\\" for all) with the stamps they had when read.
    QHash<QString, pf::Storage::Stamp> stamps(const QString& path);
    /// Many notes are about to be indexed: their writes go to the disk without waiting for it
    /// (no fsync) until endBulk(). Until then the file is marked unfinished, so that a crash
    /// of the program or the system, which may leave it torn, leaves a file that open() sets
    /// aside and replaces. False (and nothing changed) when the mark could not be made durable.
    /// Outside a transaction only.
    bool beginBulk();
    /// Makes everything written so far durable, then takes the mark away; false (still in bulk
    /// mode, the mark kept) when that could not be done. Outside a transaction only; close()
    /// ends bulk mode too.
    bool endBulk();
    bool isBulk() const { return bulk_; }
    /// Groups the changes that follow into one transaction.
    bool begin();
    bool commit();
    /// Indexes the note at `path` with `text`, replacing what was indexed for it.
    bool put(const QString& path, pf::Storage::Stamp stamp, const QString& text);
    /// Records a note that could not be read, so it is not read again until it changes.
    bool putUnreadable(const QString& path, pf::Storage::Stamp stamp);
    /// Forgets the note or folder at `path` and every note below it.
    bool remove(const QString& path);
    /// How many notes are indexed, and how many of them could not be read.
    int count();
    int unreadableCount();

    /// The best `limit` notes for an FTS5 match expression (see MatchExpression), best first.
    SearchHits search(const QString& expression, int limit);

private:
    class Query;
    /// The prepared statement of `sql` (a literal: its address is the key), prepared once.
    sqlite3_stmt* statement(const char* sql);
    bool connect();
    void close();
    bool hasCurrentLayout(bool& empty, bool& foreign);
    bool createLayout();
    bool setAside();
    /// fsyncs the database file.
    bool syncFile();
    /// Gives the file this layout's version in a synced commit, taking the bulk mark away.
    bool restoreVersion();
    bool exec(const char* sql);
    bool check(int result);
    bool removeText(qint64 id);
    /// Writes the note's row (path, stamp, whether its text could be read) and clears its
    /// indexed text; the row's id, or nothing when a step failed.
    std::optional<qint64> upsertNote(const QString& path, pf::Storage::Stamp stamp, bool readable);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    QHash<const char*, sqlite3_stmt*> statements_;
    bool damaged_ = false;
    bool bulk_ = false;
};
