#pragma once

#include <QByteArray>

namespace testing_support {

/// Makes statements of the settings store fail as a busy or failing disk makes them fail. The
/// test program that compiles FailingSqlite.cpp in puts its own sqlite3_step in front of
/// SQLite's: it runs the real step except for the statements it was told to fail. One rule
/// at a time; the destructor lifts it.
class FailingSqlite {
public:
    /// Steps of statements whose SQL starts with `sqlPrefix` fail with `code` (an SQLite
    /// result code), after the first `passing` of them have run.
    FailingSqlite(QByteArray sqlPrefix, int code, int passing = 0);
    ~FailingSqlite();
    FailingSqlite(const FailingSqlite&) = delete;
    FailingSqlite& operator=(const FailingSqlite&) = delete;

    /// How many steps the rule has failed.
    int failed() const;
};

} // namespace testing_support
