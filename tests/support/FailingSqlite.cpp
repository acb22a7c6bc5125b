/*
 * Puts a filter in front of SQLite's step function, driven by one process-wide rule that the
 * constructor sets and the destructor removes.
 */
#include "tests/support/FailingSqlite.hpp"

#include <dlfcn.h>
#include <sqlite3.h>

namespace {

struct Rule {
    QByteArray prefix;
    int code = SQLITE_OK;
    int passing = 0;
    int failed = 0;
};

Rule* g_rule = nullptr;

} // namespace

namespace testing_support {

FailingSqlite::FailingSqlite(QByteArray sqlPrefix, int code, int passing) {
    g_rule = new Rule{std::move(sqlPrefix), code, passing, 0};
}

FailingSqlite::~FailingSqlite() {
    delete g_rule;
    g_rule = nullptr;
}

int FailingSqlite::failed() const {
    return g_rule ? g_rule->failed : 0;
}

} // namespace testing_support

// Found before SQLite's own by the linker, for the program and for SQLite itself.
extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    using Step = int (*)(sqlite3_stmt*);
    // RTLD_NEXT looks past this definition; a plain lookup could find it again and recurse without
    // end.
    static const auto real = reinterpret_cast<Step>(dlsym(RTLD_NEXT, "sqlite3_step"));
    if (g_rule && statement) {
        const char* sql = sqlite3_sql(statement);
        if (sql && QByteArray(sql).startsWith(g_rule->prefix)) {
            // Steps are counted, not statements: with passing = 2, two matching steps run and the
            // third returns the code without reaching SQLite.
            if (g_rule->passing > 0) {
                --g_rule->passing;
            } else {
                ++g_rule->failed;
                return g_rule->code;
            }
        }
    }
    return real(statement);
}
