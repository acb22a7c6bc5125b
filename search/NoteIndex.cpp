#include "search/NoteIndex.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"

#include <sqlite3.h>
#include <system_error>

namespace {

// "QIDX": tells this program's index from any other SQLite file.
constexpr int ApplicationId = 0x51494458;
constexpr int LayoutVersion = 1;
// The version an index has while a bulk build writes it without fsync: not the layout's, so a
// file that a crash left with it is taken for a foreign one and replaced.
constexpr int UnfinishedVersion = 0x10000 + LayoutVersion;
constexpr int BusyTimeoutMs = 2000;
// Words around the matches in a result's context line.
constexpr int ContextWords = 12;

const char* const Layout = R"sql(
CREATE TABLE note(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  readable INTEGER NOT NULL);
CREATE VIRTUAL TABLE note_text USING fts5(
  name, body, tokenize = 'unicode61 remove_diacritics 2', prefix = '2');
INSERT INTO note_text(note_text, rank) VALUES('rank', 'bm25(10.0, 1.0)');
-- Fewer, larger merges of the index's segments while many notes are added: a build of 100,000
-- notes goes faster by a third, and searches are as fast.
INSERT INTO note_text(note_text, rank) VALUES('automerge', 16);
INSERT INTO note_text(note_text, rank) VALUES('crisismerge', 64);
-- Terms held in memory up to 16 MB before they are written out as a segment, not 1 MB: a
-- half-second batch of a build makes one or two segments instead of one per megabyte, fewer
-- to merge (a build of 100,000 notes a tenth faster). An index made without it keeps 1 MB.
INSERT INTO note_text(note_text, rank) VALUES('hashsize', 16777216);
)sql";

// Paths below a folder lie between "<folder>\" and "<folder>]", ']' following '\'.
const char* const SelectStampsBelow = "SELECT path, size, modified FROM note "
                                      "WHERE path = ?1 OR (path >= ?2 AND path < ?3)";
// A note's row is written by plain statements, never by an upsert with RETURNING: a statement
// that may need a statement journal opens a savepoint, which makes FTS5 write the terms it holds
// in memory out as a segment of its own. Between the inserts of a build that is a segment per
// note, and the build three times slower for the merging of them.
const char* const SelectNoteId = "SELECT id FROM note WHERE path = ?1";
const char* const UpdateNote =
    "UPDATE note SET size = ?2, modified = ?3, readable = ?4 WHERE id = ?1";
const char* const InsertNote =
    "INSERT INTO note(path, size, modified, readable) VALUES(?1, ?2, ?3, ?4)";
const char* const DeleteText = "DELETE FROM note_text WHERE rowid = ?1";
const char* const InsertText = "INSERT INTO note_text(rowid, name, body) VALUES(?1, ?2, ?3)";
const char* const DeleteTextBelow = "DELETE FROM note_text WHERE rowid IN (SELECT id FROM note "
                                    "WHERE path = ?1 OR (path >= ?2 AND path < ?3))";
const char* const DeleteNotesBelow =
    "DELETE FROM note WHERE path = ?1 OR (path >= ?2 AND path < ?3)";
const char* const CountNotes = "SELECT count(*) FROM note";
const char* const CountUnreadable = "SELECT count(*) FROM note WHERE readable = 0";
const char* const Search =
    "SELECT note.path, note.modified, hit.name, hit.context FROM ("
    "  SELECT rowid AS id, rank AS score, highlight(note_text, 0, char(2), char(3)) AS name,"
    "    snippet(note_text, 1, char(2), char(3), '…', ?3) AS context"
    "  FROM note_text WHERE note_text MATCH ?1 ORDER BY rank LIMIT ?2) AS hit "
    "JOIN note ON note.id = hit.id ORDER BY hit.score";

bool isDamage(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// Binds `path` and the bounds of the paths below it to parameters 1 to 3.
void bindBelow(sqlite3_stmt* statement, const QString& path) {
    const QString below = path.endsWith(u'\\') ? path : path + u'\\';
    bindText(statement, 1, path);
    bindText(statement, 2, below);
    bindText(statement, 3, below.chopped(1) + u']');
}

// The name a note is found by: its file name without ".pwi".
QString nameOf(const QString& path) {
    QString name = DevicePath(path).lastComponent();
    name.chop(NoteExtension.size());
    return name;
}

// The text as indexed: without the mark characters, which only results may hold.
QString withoutMarks(QString text) {
    text.replace(QChar(SearchHit::MarkBegin), u' ');
    text.replace(QChar(SearchHit::MarkEnd), u' ');
    return text;
}

// A context line is one line: paragraph breaks become spaces.
QString oneLine(QString text) {
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

/// One run of a cached statement: its bindings and state are cleared when the run ends.
class NoteIndex::Query {
public:
    Query(NoteIndex& index, const char* sql) : index_(index), statement_(index.statement(sql)) {}
    ~Query() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool isValid() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    /// True while a row is there; false at the end or on failure (see failed()).
    bool next() {
        if (!statement_)
            return false;
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW)
            return true;
        failed_ = !index_.check(result);
        return false;
    }
    /// Steps a statement that returns no row; true when it ran.
    bool run() { return !next() && !failed_; }
    bool failed() const { return failed_ || !statement_; }

private:
    NoteIndex& index_;
    sqlite3_stmt* statement_;
    bool failed_ = false;
};

NoteIndex::NoteIndex(std::filesystem::path file) : file_(std::move(file)) {}

NoteIndex::~NoteIndex() {
    close();
}

std::optional<NoteIndex::Opened> NoteIndex::open() {
    close();
    if (!connect())
        return std::nullopt;
    bool empty = false;
    bool foreign = false;
    if (hasCurrentLayout(empty, foreign))
        return Opened::Existing;
    if (empty)
        return createLayout() ? std::optional(Opened::Created) : std::nullopt;
    // A file that could not be read for another reason (locked, say) is left alone.
    if (!(foreign || damaged_) || !replace())
        return std::nullopt;
    return Opened::Replaced;
}

bool NoteIndex::replace() {
    close();
    if (!setAside() || !connect())
        return false;
    return createLayout();
}

bool NoteIndex::connect() {
    sqlite3* db = nullptr;
    const int result =
        sqlite3_open_v2(file_.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    damaged_ = false;
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    return true;
}

void NoteIndex::close() {
    if (bulk_ && !damaged_)
        endBulk();
    bulk_ = false;
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

sqlite3_stmt* NoteIndex::statement(const char* sql) {
    if (!db_)
        return nullptr;
    if (sqlite3_stmt* cached = statements_.value(sql))
        return cached;
    sqlite3_stmt* prepared = nullptr;
    if (!check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr)))
        return nullptr;
    statements_.insert(sql, prepared);
    return prepared;
}

bool NoteIndex::check(int result) {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW)
        return true;
    if (isDamage(result))
        damaged_ = true;
    return false;
}

bool NoteIndex::exec(const char* sql) {
    return db_ && check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

// Whether the file holds this program's index of this layout; `empty` tells a file that
// holds nothing at all (new, or 0 bytes), which may be given the layout, and `foreign` one
// that was read and holds something else.
bool NoteIndex::hasCurrentLayout(bool& empty, bool& foreign) {
    empty = false;
    foreign = false;
    int application = -1;
    int version = -1;
    int tables = -1;
    int objects = -1;
    const auto number = [this](const char* sql, int& value) {
        sqlite3_stmt* statement = nullptr;
        bool ok = check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr)) &&
                  sqlite3_step(statement) == SQLITE_ROW;
        if (ok)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return ok;
    };
    if (!number("PRAGMA application_id", application) || !number("PRAGMA user_version", version) ||
        !number("SELECT count(*) FROM sqlite_schema WHERE name IN ('note', 'note_text')", tables) ||
        !number("SELECT count(*) FROM sqlite_schema", objects))
        return false;
    empty = application == 0 && version == 0 && objects == 0;
    foreign = !empty && (application != ApplicationId || version != LayoutVersion || tables != 2);
    return !empty && !foreign && exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
}

bool NoteIndex::createLayout() {
    const QByteArray pragmas = QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = "
                                              "NORMAL; PRAGMA application_id = %1; PRAGMA "
                                              "user_version = %2")
                                   .arg(ApplicationId)
                                   .arg(LayoutVersion)
                                   .toUtf8();
    return exec(pragmas.constData()) && exec("BEGIN") && exec(Layout) && exec("COMMIT");
}

// Renames the file (and its journal files, which belong to it) to "<file>.damaged",
// replacing what an earlier replacement set aside.
bool NoteIndex::setAside() {
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path from = file_;
        from += suffix;
        std::filesystem::path to = file_;
        to += ".damaged";
        to += suffix;
        if (!std::filesystem::exists(from, error))
            continue;
        std::filesystem::rename(from, to, error);
        if (error && !std::filesystem::remove(from, error))
            return false;
    }
    return true;
}

QHash<QString, pf::Storage::Stamp> NoteIndex::stamps(const QString& path) {
    QHash<QString, pf::Storage::Stamp> stamps;
    Query query(*this, SelectStampsBelow);
    if (!query.isValid())
        return stamps;
    bindBelow(query.get(), path);
    while (query.next()) {
        pf::Storage::Stamp stamp;
        stamp.size = sqlite3_column_int64(query.get(), 1);
        stamp.modifiedNs = sqlite3_column_int64(query.get(), 2);
        stamps.insert(columnText(query.get(), 0), stamp);
    }
    return stamps;
}

// The mark is set, then made durable in the database file itself by a synced checkpoint:
// every copy of the file's first page written after it (by the unsynced writes that follow, in
// the write-ahead log or the file) carries the mark too, whichever of them a crash leaves.
bool NoteIndex::beginBulk() {
    if (bulk_)
        return true;
    const QByteArray mark =
        QByteArrayLiteral("PRAGMA user_version = ") + QByteArray::number(UnfinishedVersion);
    if (!exec(mark.constData()))
        return false;
    if (!check(sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                         nullptr)) ||
        !exec("PRAGMA synchronous = OFF")) {
        restoreVersion();
        return false;
    }
    bulk_ = true;
    return true;
}

// Everything written is made durable before the mark goes, in a synced commit of its own: a
// checkpoint copies the log into the file, then the file is fsynced, the earlier unsynced
// writes of checkpoints included (a checkpoint with nothing left to copy fsyncs nothing).
bool NoteIndex::endBulk() {
    if (!bulk_)
        return true;
    if (!exec("PRAGMA synchronous = NORMAL") ||
        !check(sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                         nullptr)) ||
        !syncFile() || !restoreVersion())
        return false;
    bulk_ = false;
    return true;
}

bool NoteIndex::syncFile() {
    sqlite3_file* file = nullptr;
    return check(sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file)) && file &&
           file->pMethods && check(file->pMethods->xSync(file, SQLITE_SYNC_NORMAL));
}

bool NoteIndex::restoreVersion() {
    const QByteArray version =
        QByteArrayLiteral("PRAGMA synchronous = FULL; PRAGMA user_version = ") +
        QByteArray::number(LayoutVersion);
    const bool restored = exec(version.constData());
    return exec("PRAGMA synchronous = NORMAL") && restored;
}

bool NoteIndex::begin() {
    return exec("BEGIN");
}

bool NoteIndex::commit() {
    if (exec("COMMIT"))
        return true;
    if (db_ && !sqlite3_get_autocommit(db_))
        exec("ROLLBACK");
    return false;
}

bool NoteIndex::put(const QString& path, pf::Storage::Stamp stamp, const QString& text) {
    const std::optional<qint64> id = upsertNote(path, stamp, true);
    if (!id)
        return false;
    Query insert(*this, InsertText);
    if (!insert.isValid())
        return false;
    sqlite3_bind_int64(insert.get(), 1, *id);
    bindText(insert.get(), 2, nameOf(path));
    bindText(insert.get(), 3, withoutMarks(text));
    return insert.run();
}

bool NoteIndex::putUnreadable(const QString& path, pf::Storage::Stamp stamp) {
    return upsertNote(path, stamp, false).has_value();
}

std::optional<qint64> NoteIndex::upsertNote(const QString& path, pf::Storage::Stamp stamp,
                                            bool readable) {
    std::optional<qint64> id;
    {
        Query select(*this, SelectNoteId);
        if (!select.isValid())
            return std::nullopt;
        bindText(select.get(), 1, path);
        if (select.next())
            id = sqlite3_column_int64(select.get(), 0);
        else if (select.failed())
            return std::nullopt;
    }
    if (!id) {
        // A new note: it has no indexed text to clear.
        Query insert(*this, InsertNote);
        if (!insert.isValid())
            return std::nullopt;
        bindText(insert.get(), 1, path);
        sqlite3_bind_int64(insert.get(), 2, stamp.size);
        sqlite3_bind_int64(insert.get(), 3, stamp.modifiedNs);
        sqlite3_bind_int(insert.get(), 4, readable ? 1 : 0);
        if (!insert.run())
            return std::nullopt;
        return sqlite3_last_insert_rowid(db_);
    }
    Query update(*this, UpdateNote);
    if (!update.isValid())
        return std::nullopt;
    sqlite3_bind_int64(update.get(), 1, *id);
    sqlite3_bind_int64(update.get(), 2, stamp.size);
    sqlite3_bind_int64(update.get(), 3, stamp.modifiedNs);
    sqlite3_bind_int(update.get(), 4, readable ? 1 : 0);
    if (!update.run() || !removeText(*id))
        return std::nullopt;
    return id;
}

bool NoteIndex::removeText(qint64 id) {
    Query remove(*this, DeleteText);
    if (!remove.isValid())
        return false;
    sqlite3_bind_int64(remove.get(), 1, id);
    return remove.run();
}

bool NoteIndex::remove(const QString& path) {
    for (const char* sql : {DeleteTextBelow, DeleteNotesBelow}) {
        Query remove(*this, sql);
        if (!remove.isValid())
            return false;
        bindBelow(remove.get(), path);
        if (!remove.run())
            return false;
    }
    return true;
}

int NoteIndex::count() {
    Query query(*this, CountNotes);
    return query.next() ? sqlite3_column_int(query.get(), 0) : 0;
}

int NoteIndex::unreadableCount() {
    Query query(*this, CountUnreadable);
    return query.next() ? sqlite3_column_int(query.get(), 0) : 0;
}

SearchHits NoteIndex::search(const QString& expression, int limit) {
    SearchHits hits;
    if (expression.isEmpty())
        return hits;
    Query query(*this, Search);
    if (!query.isValid())
        return hits;
    bindText(query.get(), 1, expression);
    sqlite3_bind_int(query.get(), 2, limit);
    sqlite3_bind_int(query.get(), 3, ContextWords);
    while (query.next())
        hits.append({columnText(query.get(), 0), sqlite3_column_int64(query.get(), 1),
                     columnText(query.get(), 2), oneLine(columnText(query.get(), 3))});
    return hits;
}
