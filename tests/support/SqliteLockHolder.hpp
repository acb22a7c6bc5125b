#pragma once

#include <filesystem>
#include <sqlite3.h>

namespace testing_support {

/// Another program's connection to an SQLite database, in the middle of a transaction that
/// holds the file's lock until released. `Writing` (BEGIN IMMEDIATE) keeps other writers out
/// and lets readers go on; `Everyone` (BEGIN EXCLUSIVE) keeps readers out too, as a commit does.
class SqliteLockHolder {
public:
    enum class Keeps { Writing, Everyone };

    SqliteLockHolder(const std::filesystem::path& file, Keeps keeps) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return;
        held_ = sqlite3_exec(db_, keeps == Keeps::Writing ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteLockHolder() {
        release();
        sqlite3_close(db_);
    }
    SqliteLockHolder(const SqliteLockHolder&) = delete;
    SqliteLockHolder& operator=(const SqliteLockHolder&) = delete;

    bool isHeld() const { return held_; }
    /// Ends the transaction, writing nothing.
    void release() {
        if (held_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace testing_support
