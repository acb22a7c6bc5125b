#pragma once

#include "platform/registry/Registry.hpp"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

struct sqlite3;

namespace pf {

/// One connection to the registry's SQLite file: checks (or, in a new file, creates) the
/// schema, and runs the statements on keys and values. Key ids of the roots are fixed.
/// Names are matched by their case-folded form; callers pass names as given.
class RegistryDatabase {
public:
    /// Opens `file`. A file that is not a registry database is left untouched and reported
    /// as RegistryCorrupt; a missing or empty file gets the schema. While the store is
    /// unavailable (RegistryWaitOnce) nothing is opened: RegistryIoFailed.
    static std::shared_ptr<RegistryDatabase> open(const std::filesystem::path& file,
                                                  RegResult* error);
    ~RegistryDatabase();
    RegistryDatabase(const RegistryDatabase&) = delete;
    RegistryDatabase& operator=(const RegistryDatabase&) = delete;

    /// The file this connection is open on.
    const std::filesystem::path& file() const { return file_; }

    /// The key id of a predefined root handle.
    static std::int64_t rootId(RegKey root);

    /// A transaction held for one operation: a write takes the store's write lock at once
    /// (waiting for another writer), a read sees one consistent state. Rolls back unless
    /// committed. Refused at once while the store is unavailable (RegistryWaitOnce).
    class Transaction {
    public:
        enum Kind { Read, Write };
        Transaction(RegistryDatabase& db, Kind kind);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        /// Success when the transaction began.
        RegResult status() const { return status_; }
        RegResult commit();

    private:
        RegistryDatabase& db_;
        RegResult status_;
        bool open_ = false;
    };

    /// Success when the key exists, NotFound when not.
    RegResult keyExists(std::int64_t key);
    RegResult findSubkey(std::int64_t parent, const QString& name, std::int64_t& id);
    RegResult insertSubkey(std::int64_t parent, const QString& name, std::int64_t& id);
    /// Success with `has` set.
    RegResult hasSubkeys(std::int64_t key, bool& has);
    /// Deletes a key without subkeys, with its values.
    RegResult removeKey(std::int64_t key);
    /// The name of the subkey at `index`, NoMoreItems past the end.
    RegResult subkeyAt(std::int64_t key, std::uint32_t index, QString& name);

    RegResult readValue(std::int64_t key, const QString& name, std::uint32_t& type,
                        QByteArray& data);
    RegResult writeValue(std::int64_t key, const QString& name, std::uint32_t type,
                         const unsigned char* data, std::uint32_t size);
    RegResult removeValue(std::int64_t key, const QString& name);
    RegResult valueAt(std::int64_t key, std::uint32_t index, QString& name, std::uint32_t& type);

private:
    RegistryDatabase(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
    /// SQLite's busy handler: another program holds the lock; 1 looks again after a pause, 0
    /// gives up once the wait (RegistryWaitOnce::wait) has run out or the store is unavailable.
    static int waitForLock(void* self, int looks);
    RegResult checkSchema();
    RegResult exec(const char* sql);
    /// The result of a query's first step: Success for a row, `done` for none.
    RegResult outcome(int stepResult, RegResult done) const;
    RegResult failure() const;

    sqlite3* db_;
    std::filesystem::path file_;
    /// When the wait for the lock now going on began; the connection's mutex guards it.
    std::chrono::steady_clock::time_point waitStarted_;
};

} // namespace pf
