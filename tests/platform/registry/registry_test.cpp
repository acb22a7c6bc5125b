/*
 * Tests the registry's calls against a store kept as an SQLite file in a temporary device, made
 * anew for each test. Small helpers turn the calls that take buffers and indexes into Qt
 * containers, and show a failure as a marker or as the end of a list. Most checks go through the
 * registry itself: names, paths, handles, buffer sizes, deletion. Others open the same file
 * directly with SQLite, to read the schema, to plant foreign content or to hold a lock while the
 * registry writes.
 */
#include "platform/device/Device.hpp"
#include "platform/registry/Registry.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>
#include <atomic>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;
using pf::Registry;
using pf::RegKey;
using pf::RegResult;
namespace Root = pf::RegistryRoot;

namespace {

// The whole file as raw bytes. A file that cannot be opened gives an empty array.
QByteArray fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Truncates first, so the file holds exactly these bytes, and none for an empty array.
void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

// Opens the registry file directly, as a person or a second program would.
struct RawDb {
    // SQLite makes the file if there is none, so a test can also plant a database of its own here.
    explicit RawDb(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
    ~RawDb() { sqlite3_close(db); }
    // Runs statements separated by semicolons in turn and stops at the first error, so one string
    // can begin a transaction and change something in it.
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == 0; }
    // The first column of the first row. An SQL error or an empty result gives an empty string,
    // which then fails the caller's comparison.
    QString text(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        QString result;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // Finalizing frees the column's text, so the copy into result has to come first. After a
        // failed prepare the statement is null, which SQLite accepts here.
        sqlite3_finalize(stmt);
        return result;
    }
    sqlite3* db = nullptr;
};

// A handle closed at the end of a test.
struct Key {
    // A create or open that failed leaves Null, and then there is nothing to close.
    ~Key() {
        if (handle != RegKey::Null)
            Registry::closeKey(handle);
    }
    RegKey handle = RegKey::Null;
};

// Asks twice: without a buffer for the size and type, then again with an array of that size. A
// failure of the first call gives "<missing>", so a deleted key reads the same as an absent value,
// while a value without data gives an empty array.
QByteArray query(RegKey key, const QString& name, std::uint32_t* type = nullptr) {
    std::uint32_t size = 0;
    if (Registry::queryValue(key, name, type, nullptr, &size) != RegResult::Success)
        return "<missing>";
    QByteArray data(size, '\0');
    Registry::queryValue(key, name, type, reinterpret_cast<unsigned char*>(data.data()), &size);
    return data;
}

// Stores just the bytes of the array, without a terminating NUL: "1" is a value of one byte.
RegResult set(RegKey key, const QString& name, const QByteArray& data,
              std::uint32_t type = pf::RegBinary) {
    return Registry::setValue(key, name, type, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<std::uint32_t>(data.size()));
}

// Counts the index up until a call does not succeed. An invalid handle therefore gives an empty
// list, just like a key without subkeys.
QStringList subkeys(RegKey key) {
    QStringList names;
    char16_t buffer[260];
    for (std::uint32_t i = 0;; ++i) {
        // Goes in as the room in the buffer and comes back as the length of the name, so it is set
        // again for each key.
        std::uint32_t chars = 260;
        if (Registry::enumKey(key, i, buffer, &chars) != RegResult::Success)
            return names;
        names << QString::fromUtf16(buffer, chars);
    }
}

// Works like subkeys, but value names may be longer than key names. One that does not fit in 260
// characters ends the list as the last item would, so this suits short names.
QStringList values(RegKey key) {
    QStringList names;
    char16_t buffer[260];
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t chars = 260;
        if (Registry::enumValue(key, i, buffer, &chars, nullptr) != RegResult::Success)
            return names;
        names << QString::fromUtf16(buffer, chars);
    }
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and before each row of a data table, so rows
    // do not see each other's keys.
    void init() {
        device_ = std::make_unique<testing_support::TempDevice>();
        QVERIFY(device_->isValid());
    }
    // Runs after the test function has returned, so its Key objects have closed their handles
    // while the device still exists.
    void cleanup() { device_.reset(); }

    void createMakesEveryKeyOnThePathAndOpenFindsItInAnyCase() {
        Key created;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"Software\\Orvanel\\Quillery"_s,
                                     &created.handle),
                 RegResult::Success);
        QVERIFY(created.handle != RegKey::Null);
        QCOMPARE(set(created.handle, u"v"_s, "1"), RegResult::Success);

        Key opened;
        QCOMPARE(
            Registry::openKey(Root::LocalMachine, u"SOFTWARE\\orvanel\\QUILLERY"_s, &opened.handle),
            RegResult::Success);
        QCOMPARE(query(opened.handle, u"V"_s), QByteArray("1"));

        // Creating again in another case opens the key; the first spelling stays.
        Key again;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"software\\ORVANEL"_s, &again.handle),
                 RegResult::Success);
        Key software;
        QCOMPARE(Registry::openKey(Root::LocalMachine, u"software"_s, &software.handle),
                 RegResult::Success);
        QCOMPARE(subkeys(software.handle), QStringList{u"Orvanel"_s});

        // Roots are separate trees.
        Key other;
        QCOMPARE(Registry::openKey(Root::CurrentUser, u"Software"_s, &other.handle),
                 RegResult::NotFound);
        QCOMPARE(other.handle, RegKey::Null);
    }

    // SQLite's own NOCASE folds only ASCII letters; under it "Ä" and "ä" would be two different
    // keys.
    void namesCompareWithoutCaseBeyondAscii() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"Ärger"_s, &key.handle),
                 RegResult::Success);
        QCOMPARE(set(key.handle, u"Größe"_s, "x"), RegResult::Success);
        QCOMPARE(query(key.handle, u"GRÖßE"_s), QByteArray("x"));
        // One character folds to one: "ß" is not "SS".
        QCOMPARE(query(key.handle, u"GRÖSSE"_s), QByteArray("<missing>"));
        Key same;
        QCOMPARE(Registry::openKey(Root::LocalMachine, u"ärger"_s, &same.handle),
                 RegResult::Success);
    }

    void malformedPathsAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty component") << u"a\\\\b"_s;
        QTest::newRow("leading separator") << u"\\a"_s;
        QTest::newRow("trailing separator") << u"a\\"_s;
        QTest::newRow("name over 255") << QString(256, u'n');
        // The _s literal keeps its full length of three, so the NUL arrives inside the name
        // instead of ending it.
        QTest::newRow("NUL in name") << QString(u"a\0b"_s);
    }
    void malformedPathsAreRefused() {
        QFETCH(QString, path);
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, path, &key.handle),
                 RegResult::InvalidParameter);
        QCOMPARE(key.handle, RegKey::Null);
        Key root;
        // An empty path opens the key it starts from, here the root. Its list would show "a" if
        // the keys of a path such as "a\" were made one by one before the refusal.
        QCOMPARE(Registry::openKey(Root::LocalMachine, QString(), &root.handle),
                 RegResult::Success);
        QCOMPARE(subkeys(root.handle), QStringList{}); // nothing half-created
    }

    void valuesKeepTypeAndExactBytes() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"K"_s, &key.handle), RegResult::Success);
        // The length is given because the data begins with a NUL; without it the array would come
        // out empty.
        const QByteArray bytes("\x00\x01\xff\x00", 4);
        // The type is stored as a plain number: 77 comes back as 77.
        QCOMPARE(set(key.handle, u"odd"_s, bytes, 77), RegResult::Success);
        QCOMPARE(set(key.handle, u"empty"_s, QByteArray(), pf::RegSz), RegResult::Success);

        std::uint32_t type = 0;
        QCOMPARE(query(key.handle, u"odd"_s, &type), bytes);
        QCOMPARE(type, 77u);
        // Starts at 99, so the 0 checked below must have been written by the call.
        std::uint32_t size = 99;
        QCOMPARE(Registry::queryValue(key.handle, u"empty"_s, &type, nullptr, &size),
                 RegResult::Success);
        QCOMPARE(size, 0u);
        QCOMPARE(type, std::uint32_t{pf::RegSz});

        // Replacing keeps the first spelling and the position in the enumeration.
        QCOMPARE(set(key.handle, u"second"_s, "2"), RegResult::Success);
        QCOMPARE(set(key.handle, u"ODD"_s, "new", pf::RegSz), RegResult::Success);
        QCOMPARE(values(key.handle), (QStringList{u"odd"_s, u"empty"_s, u"second"_s}));
        QCOMPARE(query(key.handle, u"odd"_s, &type), QByteArray("new"));
        QCOMPARE(type, std::uint32_t{pf::RegSz});

        // Null and empty names both mean the unnamed value.
        QCOMPARE(set(key.handle, QString(), "u"), RegResult::Success);
        QCOMPARE(query(key.handle, u""_s), QByteArray("u"));
    }

    void queryReportsSizesAndTooSmallBuffers() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"K"_s, &key.handle), RegResult::Success);
        QCOMPARE(set(key.handle, u"v"_s, "abcdef"), RegResult::Success);

        // Without a buffer the call only reports the size, and a size of 0 going in is no error.
        std::uint32_t size = 0;
        QCOMPARE(Registry::queryValue(key.handle, u"v"_s, nullptr, nullptr, &size),
                 RegResult::Success);
        QCOMPARE(size, 6u);

        unsigned char small[4] = {'-', '-', '-', '-'};
        size = sizeof small;
        std::uint32_t type = 0;
        // Six bytes do not fit in four. The call still reports the size and type, but copies no
        // part of the data, as the untouched dashes show.
        QCOMPARE(Registry::queryValue(key.handle, u"v"_s, &type, small, &size),
                 RegResult::MoreData);
        QCOMPARE(size, 6u);
        QCOMPARE(type, std::uint32_t{pf::RegBinary});
        QCOMPARE(QByteArray(reinterpret_cast<char*>(small), 4), QByteArray("----"));

        // A buffer without a size is refused, since the call could not tell how much room it has.
        QCOMPARE(Registry::queryValue(key.handle, u"v"_s, nullptr, small, nullptr),
                 RegResult::InvalidParameter);
        QCOMPARE(Registry::queryValue(key.handle, u"missing"_s, nullptr, nullptr, &size),
                 RegResult::NotFound);
        // Three bytes are announced, but there is no data to read them from.
        QCOMPARE(Registry::setValue(key.handle, u"v"_s, pf::RegBinary, nullptr, 3),
                 RegResult::InvalidParameter);
        QCOMPARE(Registry::deleteValue(key.handle, u"missing"_s), RegResult::NotFound);
        QCOMPARE(Registry::deleteValue(key.handle, u"V"_s), RegResult::Success);
        QCOMPARE(query(key.handle, u"v"_s), QByteArray("<missing>"));
    }

    void handlesAreCheckedAndOutliveNothing() {
        RegKey key = RegKey::Null;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"A\\B"_s, &key), RegResult::Success);
        QCOMPARE(Registry::closeKey(key), RegResult::Success);
        // Once closed, a handle is refused by a second close and by a write alike.
        QCOMPARE(Registry::closeKey(key), RegResult::InvalidHandle);
        QCOMPARE(set(key, u"v"_s, "x"), RegResult::InvalidHandle);
        QCOMPARE(set(RegKey{12345}, u"v"_s, "x"), RegResult::InvalidHandle);
        // Closing a root succeeds and changes nothing: the calls below still open and delete keys
        // through it.
        QCOMPARE(Registry::closeKey(Root::LocalMachine), RegResult::Success);
        RegKey none = RegKey::Null;
        QCOMPARE(Registry::openKey(RegKey::Null, u"A"_s, &none), RegResult::InvalidHandle);
        QCOMPARE(Registry::openKey(Root::LocalMachine, u"A"_s, nullptr),
                 RegResult::InvalidParameter);

        // A handle whose key is deleted meanwhile reports it rather than writing nowhere.
        Key b;
        QCOMPARE(Registry::openKey(Root::LocalMachine, u"A\\B"_s, &b.handle), RegResult::Success);
        QCOMPARE(Registry::deleteKey(Root::LocalMachine, u"a\\b"_s), RegResult::Success);
        QCOMPARE(set(b.handle, u"v"_s, "x"), RegResult::KeyDeleted);
        // The helper turns the failure into its marker, so this shows only that no data is read
        // through the handle.
        QCOMPARE(query(b.handle, u"v"_s), QByteArray("<missing>"));
    }

    void enumerationOrdersAndEnds() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"K"_s, &key.handle), RegResult::Success);
        // Made in the order beta, Alpha, gamma, but listed by name. Values differ: they are listed
        // in the order they were first set.
        for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
            Key sub;
            QCOMPARE(Registry::createKey(key.handle, QString::fromUtf16(name), &sub.handle),
                     RegResult::Success);
        }
        QCOMPARE(subkeys(key.handle), (QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s}));

        // Going in, chars counts the NUL; coming out, it does not. That is why 5 is too little
        // room for a name of five letters, and 6 is enough.
        char16_t buffer[260];
        std::uint32_t chars = 260;
        // Three keys have the indexes 0 to 2, so 3 is the first past the end.
        QCOMPARE(Registry::enumKey(key.handle, 3, buffer, &chars), RegResult::NoMoreItems);
        chars = 5; // "Alpha" needs 6 with its NUL
        QCOMPARE(Registry::enumKey(key.handle, 0, buffer, &chars), RegResult::MoreData);
        QCOMPARE(chars, 5u);
        chars = 6;
        QCOMPARE(Registry::enumKey(key.handle, 0, buffer, &chars), RegResult::Success);
        QCOMPARE(QString::fromUtf16(buffer), u"Alpha"_s);

        // A value name longer than the buffer reports the length it needs.
        const QString longName(300, u'v');
        QCOMPARE(set(key.handle, longName, "x"), RegResult::Success);
        chars = 260;
        QCOMPARE(Registry::enumValue(key.handle, 0, buffer, &chars, nullptr), RegResult::MoreData);
        QCOMPARE(chars, 300u);
        // Value names have a limit of their own: 300 characters are taken above, where a key name
        // of 256 is refused, but 16384 are too many.
        QCOMPARE(set(key.handle, QString(16384, u'v'), "x"), RegResult::InvalidParameter);
    }

    void keysWithSubkeysAreNotDeleted() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"A\\B"_s, &key.handle),
                 RegResult::Success);
        QCOMPARE(set(key.handle, u"v"_s, "x"), RegResult::Success);

        // A still holds B, so it is refused, and the value read through B's handle below shows
        // that nothing under it was lost.
        QCOMPARE(Registry::deleteKey(Root::LocalMachine, u"A"_s), RegResult::AccessDenied);
        QCOMPARE(Registry::deleteKey(Root::LocalMachine, u"A\\missing"_s), RegResult::NotFound);
        // An empty path means the root itself, which can be opened that way but not deleted.
        QCOMPARE(Registry::deleteKey(Root::LocalMachine, QString()), RegResult::InvalidParameter);
        QCOMPARE(query(key.handle, u"v"_s), QByteArray("x"));

        // A deleted key takes its values along: creating it again starts empty.
        QCOMPARE(Registry::deleteKey(Root::LocalMachine, u"A\\B"_s), RegResult::Success);
        Key again;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"A\\B"_s, &again.handle),
                 RegResult::Success);
        QCOMPARE(values(again.handle), QStringList{});
    }

    void storeIsReadableWithTheDocumentedSchema() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"Software\\Orvanel"_s, &key.handle),
                 RegResult::Success);
        // The number 2 as four bytes, lowest first. The bytes are stored as given, so the hex text
        // below reads 02000000.
        QCOMPARE(set(key.handle, u"Zoom"_s, QByteArray("\x02\0\0\0", 4), pf::RegDword),
                 RegResult::Success);
        // A connection of its own sees only what has been committed, so the value set above must
        // be in the file by the time the call returned.
        RawDb raw(pf::Device::registryFile());
        // The helper returns a single column, so the four fields are joined with slashes.
        QCOMPARE(raw.text("SELECT k.name || '/' || v.name || '/' || v.type || '/' || hex(v.data) "
                          "FROM key_values v JOIN keys k ON k.id = v.key_id"),
                 u"Orvanel/Zoom/4/02000000"_s);
        // A root is a row in the same table as other keys, and is found here as the parent of
        // Software. The folded name is in lower case.
        QCOMPARE(raw.text("SELECT p.name FROM keys k JOIN keys p ON p.id = k.parent "
                          "WHERE k.name_folded = 'software'"),
                 u"HKEY_LOCAL_MACHINE"_s);
    }

    void storeThatIsNotARegistryIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("foreignDatabase");
        QTest::newRow("text") << QByteArray("not a database\n") << false;
        QByteArray noise(8192, '\0');
        // The same bytes on each run, beginning 7, 138, 18, so the file does not start with
        // SQLite's header text.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 131 + 7) % 251);
        QTest::newRow("noise") << noise << false;
        // The content is not used for this row; the flag makes the test build a real database with
        // a table of its own.
        QTest::newRow("other program's database") << QByteArray() << true;
    }
    void storeThatIsNotARegistryIsLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(bool, foreignDatabase);
        const auto file = pf::Device::registryFile();
        if (foreignDatabase) {
            // The connection lives only in this block, so it is closed before the file's bytes are
            // read and the registry tries to open it.
            RawDb other(file);
            QVERIFY(other.exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x')"));
        } else {
            writeBytes(file, content);
        }
        const QByteArray before = fileBytes(file);

        Key key;
        // Creating, opening and setting a value directly on a root are tried in turn, since each
        // can be the first call to reach the store. Only a failure is required, not a certain
        // code.
        QVERIFY(Registry::createKey(Root::LocalMachine, u"Software"_s, &key.handle) !=
                RegResult::Success);
        QCOMPARE(key.handle, RegKey::Null);
        QVERIFY(Registry::openKey(Root::LocalMachine, u"Software"_s, &key.handle) !=
                RegResult::Success);
        QVERIFY(set(Root::LocalMachine, u"v"_s, "x") != RegResult::Success);

        QCOMPARE(fileBytes(file), before);
        // SQLite makes this file beside the database when it starts to change it, so one left
        // behind would point to an unfinished write.
        QVERIFY(!std::filesystem::exists(file.string() + "-journal"));
    }

    void emptyFileBecomesARegistry() {
        // To SQLite a file of zero bytes is an empty database, so it is set up as a new store
        // instead of being refused like the text above.
        writeBytes(pf::Device::registryFile(), QByteArray());
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"Software"_s, &key.handle),
                 RegResult::Success);
    }

    void writeWaitsForAnotherProgramsTransaction() {
        Key key;
        QCOMPARE(Registry::createKey(Root::LocalMachine, u"Q"_s, &key.handle), RegResult::Success);

        // Another program holds the write lock with a change of its own.
        RawDb other(pf::Device::registryFile());
        // BEGIN IMMEDIATE takes the write lock at once. The SELECT supplies the columns in the
        // table's order: the key's id, the name, the folded name, the type and the data.
        QVERIFY(other.exec("BEGIN IMMEDIATE; INSERT INTO key_values "
                           "SELECT id, 'Held', 'held', 3, x'01' FROM keys WHERE name = 'Q'"));

        std::atomic<bool> finished = false;
        // Starts as a failure, so Success can only come from the writer.
        std::atomic<RegResult> result = RegResult::RegistryIoFailed;
        // Declared after everything it uses: if a check fails and the test returns early, the
        // thread is joined before those variables and the key go away.
        std::jthread writer([&] {
            result = set(key.handle, u"Waiting"_s, "2");
            // Set last, so whoever sees it true also finds the final result.
            finished = true;
        });
        // Still waiting for its turn while the lock is held, not failed.
        QVERIFY(!QTest::qWaitFor([&] { return finished.load(); }, 300));
        QVERIFY(other.exec("COMMIT"));
        QTRY_VERIFY(finished.load());

        QCOMPARE(result.load(), RegResult::Success);
        // Both changes are there: the write that waited was added to the other program's row and
        // did not replace it.
        QCOMPARE(query(key.handle, u"Held"_s), QByteArray("\x01"));
        QCOMPARE(query(key.handle, u"Waiting"_s), QByteArray("2"));
    }

    void concurrentWritersAllLand() {
        constexpr int perWriter = 40;
        std::atomic<int> failures = 0;
        // Both threads create or open the same path on each turn, but write names of their own, a0
        // to a39 and b0 to b39. Failures are only counted here and are checked on the test's
        // thread after both have been joined.
        const auto write = [&](QChar prefix) {
            for (int i = 0; i < perWriter; ++i) {
                RegKey key = RegKey::Null;
                if (Registry::createKey(Root::LocalMachine, u"Software\\Orvanel\\Quillery"_s,
                                        &key) != RegResult::Success ||
                    set(key, QString(prefix) + QString::number(i), "v") != RegResult::Success)
                    ++failures;
                Registry::closeKey(key);
            }
        };
        std::thread first(write, QChar(u'a'));
        std::thread second(write, QChar(u'b'));
        first.join();
        second.join();

        QCOMPARE(failures.load(), 0);
        Key key;
        QCOMPARE(
            Registry::openKey(Root::LocalMachine, u"Software\\Orvanel\\Quillery"_s, &key.handle),
            RegResult::Success);
        // Two times 40 different names make 80 values; a smaller count would mean that a write
        // reported as done was lost.
        QCOMPARE(values(key.handle).size(), 2 * perWriter);
    }

private:
    // The registry calls name no store, so this device has to be in place before the first of
    // them.
    std::unique_ptr<testing_support::TempDevice> device_;
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "registry_test.moc"
