/*
 * Stores the registry tree in an SQLite file with one table for keys and one for values, and maps
 * SQLite's results to RegResult. Opening a connection installs the lock wait, turns on foreign
 * keys and then verifies the schema or creates it. The key and value methods begin no transaction
 * themselves; callers group them in a Transaction, which rolls back unless committed. Names are
 * stored twice, as spelled and case-folded, and lookups use the folded form. RegistryWaitOnce is
 * consulted before connecting, before each transaction and while waiting for a lock, so an expired
 * wait makes later attempts fail at once.
 */
#include "platform/registry/RegistryDatabase.hpp"

#include "platform/registry/RegistryWaitOnce.hpp"

#include <algorithm>
#include <iterator>
#include <sqlite3.h>

namespace pf {

namespace {

// Has to equal the application_id that kSchema writes in decimal: 0x51524547 is 1364346183. If
// they differed, a store would be rejected the next time it is opened.
constexpr std::int64_t kApplicationId = 0x51524547; // "QREG" in the file's header
// Must match the user_version in kSchema. There is no upgrade step: a store with another version
// is reported as RegistryCorrupt.
constexpr std::int64_t kSchemaVersion = 1;
// The pauses between looks at another program's lock, in milliseconds: short at first, so a
// brief write is hardly waited for, then longer.
constexpr int kLockPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// Roots are rows of their own with fixed ids, so every key below them has a parent row.
const char* const kSchema = R"sql(
CREATE TABLE keys (
    id          INTEGER PRIMARY KEY,
    parent      INTEGER REFERENCES keys (id),
    name        TEXT NOT NULL,
    name_folded TEXT NOT NULL,
    UNIQUE (parent, name_folded)
);
CREATE TABLE key_values (
    key_id      INTEGER NOT NULL REFERENCES keys (id),
    name        TEXT NOT NULL,
    name_folded TEXT NOT NULL,
    type        INTEGER NOT NULL,
    data        BLOB NOT NULL,
    UNIQUE (key_id, name_folded)
);
INSERT INTO keys (id, parent, name, name_folded) VALUES
    (1, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),
    (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),
    (3, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
    (4, NULL, 'HKEY_USERS', 'hkey_users');
PRAGMA application_id = 1364346183;
PRAGMA user_version = 1;
)sql";

// A prepared statement that finalizes itself; a failed prepare makes every step fail.
class Statement {
public:
    // The result of the prepare is not kept; stmt_ stays null on failure, the binds then do
    // nothing and step() reports an error, while the connection still holds the cause for
    // failure() to read.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value) {
        if (stmt_)
            sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // A null string is bound as empty text, because an SQL NULL would violate the NOT NULL name
    // columns and would match no row in a comparison. The length is given in bytes, two per UTF-16
    // unit. SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers pass
    // temporaries such as folded(name) that may be gone before step() runs.
    Statement& bind(int index, const QString& text) {
        static const char16_t empty[] = u"";
        const void* chars = text.isNull() ? static_cast<const void*>(empty) : text.utf16();
        if (stmt_)
            sqlite3_bind_text16(stmt_, index, chars, static_cast<int>(text.size() * 2),
                                SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, const unsigned char* data, std::uint32_t size) {
        if (!stmt_)
            return *this;
        // A zero-length blob bound from a pointer would become NULL.
        if (size == 0)
            sqlite3_bind_zeroblob(stmt_, index, 0);
        else
            sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

    // The column readers are meaningful only after step() has returned SQLITE_ROW.
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const {
        // The text is fetched before its length, so that the byte count refers to the UTF-16 form.
        const void* chars = sqlite3_column_text16(stmt_, column);
        const int bytes = sqlite3_column_bytes16(stmt_, column);
        return QString(static_cast<const QChar*>(chars), bytes / 2);
    }
    QByteArray blob(int column) const {
        const void* bytes = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        // SQLite returns a null pointer for a zero-length blob, so an empty value comes back as an
        // empty array.
        return bytes ? QByteArray(static_cast<const char*>(bytes), size) : QByteArray();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Every stored name_folded and every lookup must go through this same function, or names stop
// matching. Qt folds letters beyond ASCII too, which SQLite's built-in NOCASE does not.
QString folded(const QString& name) {
    return name.toCaseFolded();
}

} // namespace

std::shared_ptr<RegistryDatabase> RegistryDatabase::open(const std::filesystem::path& file,
                                                         RegResult* error) {
    // A start that found the store locked past its wait goes on without it.
    if (RegistryWaitOnce::ranOut()) {
        *error = RegResult::RegistryIoFailed;
        return nullptr;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // Wrapped before rc is examined, because SQLite usually hands out a connection even when
    // opening fails; it carries the error text and still has to be closed.
    std::shared_ptr<RegistryDatabase> db(new RegistryDatabase(raw, file));
    RegResult result = rc == SQLITE_OK ? RegResult::Success : db->failure();
    if (result == RegResult::Success) {
        // Installed before the first statement, so that the schema check already waits for a lock.
        // The handler receives the raw object pointer, which stays valid because the object owns
        // the connection.
        sqlite3_busy_handler(raw, &RegistryDatabase::waitForLock, db.get());
        // SQLite keeps this setting per connection, so it has to be repeated for each one.
        result = db->exec("PRAGMA foreign_keys = ON");
    }
    if (result == RegResult::Success)
        result = db->checkSchema();
    *error = result;
    return result == RegResult::Success ? db : nullptr;
}

// SQLite calls this while a lock is held elsewhere, with looks counting the earlier calls for the
// same wait. Returning 1 tries again; returning 0 gives up with SQLITE_BUSY, which failure() turns
// into RegistryIoFailed.
int RegistryDatabase::waitForLock(void* self, int looks) {
    auto& db = *static_cast<RegistryDatabase*>(self);
    if (RegistryWaitOnce::ranOut())
        return 0;
    const auto now = std::chrono::steady_clock::now();
    // The first look starts the clock, so the limit covers the whole wait and not each pause.
    if (looks == 0)
        db.waitStarted_ = now;
    const auto left = RegistryWaitOnce::wait() -
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - db.waitStarted_);
    if (left <= std::chrono::milliseconds(0)) {
        RegistryWaitOnce::waitRanOut();
        return 0;
    }
    // Beyond the end of the table the last pause, 100 ms, is repeated.
    const int pause =
        kLockPausesMs[std::min<std::size_t>(std::size_t(looks), std::size(kLockPausesMs) - 1)];
    // Never sleeps past the limit: at looks 5 the pause is 20 ms, but with 8 ms left it sleeps 8.
    sqlite3_sleep(static_cast<int>(std::min<std::chrono::milliseconds::rep>(pause, left.count())));
    return 1;
}

RegistryDatabase::~RegistryDatabase() {
    // Accepts a null connection, as left by an open that couldn't allocate one.
    sqlite3_close_v2(db_);
}

std::int64_t RegistryDatabase::rootId(RegKey root) {
    // The low byte plus one is the root's row in kSchema: LocalMachine, 0x80000002, gives 3. The
    // inserted rows must therefore keep the order of the root constants.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(root) & 0xffu) + 1;
}

RegResult RegistryDatabase::checkSchema() {
    // Reads only the header and the schema table, so a foreign or garbage file stays untouched.
    const auto inspect = [this](bool& empty) {
        Statement id(db_, "PRAGMA application_id");
        if (id.step() != SQLITE_ROW)
            return failure();
        // The store's own mark settles it: the file is not empty, and only the version remains to
        // be checked.
        if (id.integer(0) == kApplicationId) {
            Statement version(db_, "PRAGMA user_version");
            if (version.step() != SQLITE_ROW)
                return failure();
            empty = false;
            return version.integer(0) == kSchemaVersion ? RegResult::Success
                                                        : RegResult::RegistryCorrupt;
        }
        Statement objects(db_, "SELECT count(*) FROM sqlite_master");
        if (objects.step() != SQLITE_ROW)
            return failure();
        empty = true;
        // Only a file with no mark and no tables counts as new. A database of another program with
        // tables but an application_id of 0 is refused here and not written to.
        return id.integer(0) == 0 && objects.integer(0) == 0 ? RegResult::Success
                                                             : RegResult::RegistryCorrupt;
    };
    bool empty = false;
    // An existing store returns here without asking for the write lock, so opening it doesn't wait
    // behind a writer for that lock and a read-only store can still be opened.
    if (const RegResult r = inspect(empty); r != RegResult::Success || !empty)
        return r;
    // A new file: create the schema unless another program has done so meanwhile.
    Transaction write(*this, Transaction::Write);
    if (write.status() != RegResult::Success)
        return write.status();
    // Looks again now that the write lock is held: if another program created the schema since the
    // first look, empty is false and the commit below ends a transaction that changed nothing.
    if (const RegResult r = inspect(empty); r != RegResult::Success)
        return r;
    if (empty) {
        if (const RegResult r = exec(kSchema); r != RegResult::Success)
            return r;
    }
    return write.commit();
}

RegResult RegistryDatabase::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? RegResult::Success
                                                                          : failure();
}

// A row means success. Running out of rows is no error in SQLite, so the caller names what it
// means: NotFound for a lookup by name, NoMoreItems for one by index.
RegResult RegistryDatabase::outcome(int stepResult, RegResult done) const {
    return stepResult == SQLITE_ROW    ? RegResult::Success
           : stepResult == SQLITE_DONE ? done
                                       : failure();
}

RegResult RegistryDatabase::failure() const {
    // Reads the connection's most recent error, so it must be called before anything else uses the
    // connection. The mask reduces extended codes to their basic one: 1032, a read-only variant,
    // becomes 8, SQLITE_READONLY.
    switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return RegResult::RegistryCorrupt;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return RegResult::AccessDenied;
    default:
        return RegResult::RegistryIoFailed;
    }
}

// A write takes the write lock at once, so any waiting happens here and not halfway, where a
// reader that wants to become a writer can be refused without a wait. A plain BEGIN takes its lock
// at the first read. Members are initialized in the order of their declaration, so status_ has to
// be declared before open_.
RegistryDatabase::Transaction::Transaction(RegistryDatabase& db, Kind kind)
    : db_(db),
      status_(RegistryWaitOnce::ranOut() ? RegResult::RegistryIoFailed
                                         : db.exec(kind == Write ? "BEGIN IMMEDIATE" : "BEGIN")),
      open_(status_ == RegResult::Success) {}

RegistryDatabase::Transaction::~Transaction() {
    if (open_)
        db_.exec("ROLLBACK");
}

RegResult RegistryDatabase::Transaction::commit() {
    // If the transaction never began, the error from its start is returned. A second commit after
    // a successful one does nothing and returns Success.
    if (!open_)
        return status_;
    const RegResult r = db_.exec("COMMIT");
    // A failed COMMIT leaves open_ set, so the destructor still rolls back.
    if (r == RegResult::Success)
        open_ = false;
    return r;
}

RegResult RegistryDatabase::keyExists(std::int64_t key) {
    Statement s(db_, "SELECT 1 FROM keys WHERE id = ?1");
    const int rc = s.bind(1, key).step();
    return outcome(rc, RegResult::NotFound);
}

RegResult RegistryDatabase::findSubkey(std::int64_t parent, const QString& name, std::int64_t& id) {
    Statement s(db_, "SELECT id FROM keys WHERE parent = ?1 AND name_folded = ?2");
    // The UNIQUE constraint on parent and folded name allows one match at most. When there is
    // none, id is left unchanged.
    const int rc = s.bind(1, parent).bind(2, folded(name)).step();
    if (rc == SQLITE_ROW)
        id = s.integer(0);
    return outcome(rc, RegResult::NotFound);
}

RegResult RegistryDatabase::insertSubkey(std::int64_t parent, const QString& name,
                                         std::int64_t& id) {
    Statement s(db_, "INSERT INTO keys (parent, name, name_folded) VALUES (?1, ?2, ?3)");
    if (s.bind(1, parent).bind(2, name).bind(3, folded(name)).step() != SQLITE_DONE)
        return failure();
    // The keys table's id is its rowid, so the last inserted rowid of this connection is the new
    // key's id.
    id = sqlite3_last_insert_rowid(db_);
    return RegResult::Success;
}

RegResult RegistryDatabase::hasSubkeys(std::int64_t key, bool& has) {
    Statement s(db_, "SELECT EXISTS (SELECT 1 FROM keys WHERE parent = ?1)");
    // EXISTS yields a row in either case, so anything but SQLITE_ROW is an error.
    if (s.bind(1, key).step() != SQLITE_ROW)
        return failure();
    has = s.integer(0) != 0;
    return RegResult::Success;
}

RegResult RegistryDatabase::removeKey(std::int64_t key) {
    // The values go first because they reference the key; with foreign keys enforced, deleting the
    // key before them would fail. A remaining subkey blocks the second delete in the same way,
    // hence the earlier check in Registry::deleteKey.
    Statement values(db_, "DELETE FROM key_values WHERE key_id = ?1");
    if (values.bind(1, key).step() != SQLITE_DONE)
        return failure();
    Statement keys(db_, "DELETE FROM keys WHERE id = ?1");
    return keys.bind(1, key).step() == SQLITE_DONE ? RegResult::Success : failure();
}

RegResult RegistryDatabase::subkeyAt(std::int64_t key, std::uint32_t index, QString& name) {
    Statement s(db_, "SELECT name FROM keys WHERE parent = ?1 "
                     "ORDER BY name_folded, id LIMIT 1 OFFSET ?2");
    // The offset is counted in the folded order, so index 0 is the first name regardless of case.
    // An index past the end gives no row and leaves name unchanged.
    const int rc = s.bind(1, key).bind(2, std::int64_t{index}).step();
    if (rc == SQLITE_ROW)
        name = s.text(0);
    return outcome(rc, RegResult::NoMoreItems);
}

RegResult RegistryDatabase::readValue(std::int64_t key, const QString& name, std::uint32_t& type,
                                      QByteArray& data) {
    Statement s(db_, "SELECT type, data FROM key_values WHERE key_id = ?1 AND name_folded = ?2");
    const int rc = s.bind(1, key).bind(2, folded(name)).step();
    // The outputs are written only when a row was found.
    if (rc == SQLITE_ROW) {
        type = static_cast<std::uint32_t>(s.integer(0));
        data = s.blob(1);
    }
    return outcome(rc, RegResult::NotFound);
}

RegResult RegistryDatabase::writeValue(std::int64_t key, const QString& name, std::uint32_t type,
                                       const unsigned char* data, std::uint32_t size) {
    // An upsert keeps the spelling and the enumeration position of a value being replaced.
    Statement s(db_, "INSERT INTO key_values (key_id, name, name_folded, type, data) "
                     "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key_id, name_folded) "
                     "DO UPDATE SET type = excluded.type, data = excluded.data");
    // Writing "WIDTH" where "Width" exists finds the same folded name, so the row keeps the name
    // "Width" and gets the new type and data.
    s.bind(1, key).bind(2, name).bind(3, folded(name)).bind(4, std::int64_t{type});
    return s.bind(5, data, size).step() == SQLITE_DONE ? RegResult::Success : failure();
}

RegResult RegistryDatabase::removeValue(std::int64_t key, const QString& name) {
    Statement s(db_, "DELETE FROM key_values WHERE key_id = ?1 AND name_folded = ?2");
    if (s.bind(1, key).bind(2, folded(name)).step() != SQLITE_DONE)
        return failure();
    // A DELETE that matches nothing also ends in SQLITE_DONE, so the count of changed rows tells
    // whether the value existed.
    return sqlite3_changes(db_) > 0 ? RegResult::Success : RegResult::NotFound;
}

RegResult RegistryDatabase::valueAt(std::int64_t key, std::uint32_t index, QString& name,
                                    std::uint32_t& type) {
    Statement s(db_, "SELECT name, type FROM key_values WHERE key_id = ?1 "
                     "ORDER BY rowid LIMIT 1 OFFSET ?2");
    // The table has no integer key of its own, so the implicit rowid supplies the creation order;
    // replacing a value updates its row in place and keeps its index.
    const int rc = s.bind(1, key).bind(2, std::int64_t{index}).step();
    if (rc == SQLITE_ROW) {
        name = s.text(0);
        type = static_cast<std::uint32_t>(s.integer(1));
    }
    return outcome(rc, RegResult::NoMoreItems);
}

} // namespace pf
