/*
 * Checks CRegistryKey against the store beneath it. Values written through the class are read back
 * as raw bytes through Registry, and raw bytes put there through Registry are read through the
 * class, so a mistake made alike in its reading and writing still shows. Each test and each data
 * row gets a device of its own, and with it a fresh store. Later tests make SQLite fail or let
 * another holder lock the store, and then look at what is left in it.
 */
#include "platform/device/Device.hpp"
#include "platform/registry/Registry.hpp"
#include "platform/registry/RegistryWaitOnce.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/FailingSqlite.hpp"
#include "tests/support/SqliteLockHolder.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>
#include <QtEndian>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;
using pf::Registry;
using pf::RegKey;
using pf::RegResult;

namespace {

// One test opens this same key with its letters in another case, so the spelling here is also part
// of what is tested.
const QString kPath = u"Software\\Orvanel\\Quillery"_s;

// A value as the registry holds it, read beside the class under test.
struct Stored {
    // Stays false when the key cannot be opened or the value is missing, so a test can tell a
    // missing value from an empty one.
    bool exists = false;
    std::uint32_t type = 0;
    QByteArray bytes;
};

// Goes around CRegistryKey with a key handle of its own. It opens the key and does not create it,
// so looking for a value leaves nothing behind.
Stored stored(const QString& name, const QString& path = kPath) {
    Stored result;
    RegKey key = RegKey::Null;
    if (Registry::openKey(pf::RegistryRoot::LocalMachine, path, &key) != RegResult::Success)
        return result;
    // The first query passes no buffer and learns the size; the second fills a buffer of just that
    // size.
    std::uint32_t size = 0;
    if (Registry::queryValue(key, name, &result.type, nullptr, &size) == RegResult::Success) {
        result.bytes.resize(size);
        result.exists = Registry::queryValue(key, name, &result.type,
                                             reinterpret_cast<unsigned char*>(result.bytes.data()),
                                             &size) == RegResult::Success;
    }
    Registry::closeKey(key);
    return result;
}

// Stores raw bytes with a type, as another program might have.
void storeRaw(const QString& name, std::uint32_t type, const QByteArray& bytes) {
    // Creates the key if need be, so a test can store a value before it has opened any
    // CRegistryKey.
    RegKey key = RegKey::Null;
    QCOMPARE(Registry::createKey(pf::RegistryRoot::LocalMachine, kPath, &key), RegResult::Success);
    QCOMPARE(Registry::setValue(key, name, type,
                                reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::uint32_t>(bytes.size())),
             RegResult::Success);
    Registry::closeKey(key);
}

// Low byte first and without a terminator; callers add the two NUL bytes where they expect them.
// For example "€" (U+20AC) becomes AC 20.
QByteArray utf16le(const QString& text) {
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

// Least significant byte first whatever the machine: 0xDEF0 becomes F0 DE 00 00.
QByteArray dword(std::uint32_t v) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(v, bytes.data());
    return bytes;
}

// Read in binary mode, so that the comparison before and after sees the exact bytes.
QByteArray fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Opens the key under test and, with the last argument true, creates it when it is missing.
std::unique_ptr<CRegistryKey> openKey() {
    return std::make_unique<CRegistryKey>(pf::RegistryRoot::LocalMachine, kPath, true);
}

} // namespace

class TestCRegistryKey : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again for each of its data rows, so no value stored by
    // one row is seen by the next.
    void init() {
        device_ = std::make_unique<testing_support::TempDevice>();
        QVERIFY(device_->isValid());
    }
    void cleanup() { device_.reset(); }

    // The size counts two bytes for each UTF-16 unit and two for the NUL: "abc" takes 3 * 2 + 2 =
    // 8, an empty text 2.
    void writeStringStoresUtf16WithItsNul_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("abc") << u"abc"_s << 8;
        QTest::newRow("empty") << u""_s << 2;
        QTest::newRow("beyond ASCII") << u"é€"_s << 6;
    }
    void writeStringStoresUtf16WithItsNul() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        auto key = openKey();
        QVERIFY(key->IsOpen());
        QVERIFY(key->WriteString(u"Name"_s, text));
        const Stored value = stored(u"Name"_s);
        QCOMPARE(value.type, std::uint32_t{pf::RegSz});
        QCOMPARE(value.bytes.size(), bytes);
        QCOMPARE(value.bytes, utf16le(text) + QByteArray(2, '\0'));
        // The NUL is part of the stored value but not of the text that is read back.
        QCOMPARE(key->ReadString(u"Name"_s, u"default"_s), text);
    }

    // A null default and an empty one differ here: the empty one is stored like any other text,
    // while the null one means that nothing is to be written.
    void readStringOfAMissingValue_data() {
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<bool>("written");
        QTest::newRow("empty default is written as one NUL") << u""_s << true;
        QTest::newRow("text default is written") << u"\\My Documents"_s << true;
        QTest::newRow("null default is not written") << QString() << false;
    }
    void readStringOfAMissingValue() {
        QFETCH(QString, defaultText);
        QFETCH(bool, written);
        auto key = openKey();
        const QString result = key->ReadString(u"rootFolder"_s, defaultText);
        QCOMPARE(result, defaultText.isNull() ? u""_s : defaultText);
        // Checked on its own because QString compares a null text equal to an empty one. Even a
        // null default has to come back as an empty text that is not null.
        QVERIFY(!result.isNull());
        const Stored value = stored(u"rootFolder"_s);
        QCOMPARE(value.exists, written);
        if (written) {
            QCOMPARE(value.type, std::uint32_t{pf::RegSz});
            QCOMPARE(value.bytes, utf16le(defaultText) + QByteArray(2, '\0'));
        }
    }

    void readStringReturnsTheStoredTextUpToItsFirstNul_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminated") << utf16le(u"abc"_s) + QByteArray(2, '\0') << u"abc"_s;
        // Stored are "ab", a NUL and "cd"; reading stops at the NUL and gives "ab".
        QTest::newRow("embedded NUL")
            << utf16le(u"ab"_s) + QByteArray(2, '\0') + utf16le(u"cd"_s) << u"ab"_s;
        // Without a NUL the text ends where the bytes end.
        QTest::newRow("no terminator") << utf16le(u"xyz"_s) << u"xyz"_s;
        QTest::newRow("only a NUL") << QByteArray(2, '\0') << u""_s;
    }
    void readStringReturnsTheStoredTextUpToItsFirstNul() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // Stored raw, since WriteString adds a terminator and could not produce the row that lacks
        // one.
        storeRaw(u"Text"_s, pf::RegSz, bytes);
        auto key = openKey();
        QCOMPARE(key->ReadString(u"Text"_s, u"default"_s), expected);
        QCOMPARE(stored(u"Text"_s).bytes, bytes); // the stored value is not rewritten
    }

    // Each row gives what is stored beforehand, the default passed, the number expected and what
    // the store holds afterwards.
    void readDword_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<std::uint32_t>("storedType");
        QTest::addColumn<QByteArray>("storedBytes");
        QTest::addColumn<std::uint32_t>("defaultValue");
        QTest::addColumn<std::uint32_t>("result");
        QTest::addColumn<QByteArray>("after"); // empty: the value is missing afterwards
        QTest::addColumn<std::uint32_t>("afterType");
        const std::uint32_t dw = pf::RegDword, sz = pf::RegSz;
        // Passed in place of a default. It comes back as the result when there is no number to
        // read, and the store is left as it was.
        const std::uint32_t noWrite = CRegistryKey::NO_WRITE_BACK;
        const QByteArray text = utf16le(u"abc"_s) + QByteArray(2, '\0');
        QTest::newRow("stored number")
            << true << dw << dword(0x12345678) << 0u << 0x12345678u << dword(0x12345678) << dw;
        QTest::newRow("missing, default 0 is created")
            << false << dw << QByteArray() << 0u << 0u << dword(0) << dw;
        // The last column is not compared here, as the value is still missing afterwards.
        QTest::newRow("missing, NO_WRITE_BACK creates nothing")
            << false << dw << QByteArray() << noWrite << noWrite << QByteArray() << 0u;
        // A value of the wrong type counts as having no number: the default 7 is returned and
        // overwrites the text, type included.
        QTest::newRow("text is replaced by the default")
            << true << sz << text << 7u << 7u << dword(7) << dw;
        QTest::newRow("text kept with NO_WRITE_BACK")
            << true << sz << text << noWrite << noWrite << text << sz;
        // The one byte 05 reads as 5, not as the default 9, and is not widened in the store.
        QTest::newRow("short data reads zero-extended")
            << true << dw << QByteArray("\x05", 1) << 9u << 5u << QByteArray("\x05", 1) << dw;
    }
    void readDword() {
        QFETCH(bool, present);
        QFETCH(std::uint32_t, storedType);
        QFETCH(QByteArray, storedBytes);
        QFETCH(std::uint32_t, defaultValue);
        QFETCH(std::uint32_t, result);
        QFETCH(QByteArray, after);
        QFETCH(std::uint32_t, afterType);
        if (present)
            storeRaw(u"AutoSave"_s, storedType, storedBytes);
        auto key = openKey();
        QCOMPARE(key->ReadDword(u"AutoSave"_s, defaultValue), result);
        const Stored value = stored(u"AutoSave"_s);
        // An empty `after` says that no value may exist, so this line also catches a default
        // written where none should be.
        QCOMPARE(value.exists, !after.isEmpty());
        QCOMPARE(value.bytes, after);
        if (value.exists)
            QCOMPARE(value.type, afterType);
    }

    void writeDwordStoresFourLittleEndianBytes() {
        auto key = openKey();
        // Bit 15 of 0xDEF0 is set, so a detour through a signed 16-bit number would show as
        // 0xFFFFDEF0.
        QVERIFY(key->WriteDword(u"Zoom"_s, 0xDEF0));
        const Stored value = stored(u"Zoom"_s);
        QCOMPARE(value.type, std::uint32_t{pf::RegDword});
        QCOMPARE(value.bytes, dword(0xDEF0));
        QCOMPARE(key->ReadDword(u"Zoom"_s, 1), 0xDEF0u);
    }

    // A null name is refused by every call made here, where an empty name is accepted.
    void nullNamesAndTextsAreRefusedAndWriteNothing() {
        auto key = openKey();
        // With a null name ReadString gives an empty text and not the default, while ReadDword
        // just below does give its default.
        const QString text = key->ReadString(QString(), u"x"_s);
        QCOMPARE(text, u""_s);
        QVERIFY(!text.isNull());
        QCOMPARE(key->ReadDword(QString(), 3), 3u);
        QVERIFY(!key->WriteString(QString(), u"x"_s));
        QVERIFY(!key->WriteString(u"n"_s, QString()));
        QVERIFY(!key->WriteDword(QString(), 1));
        unsigned char byte = 1;
        std::uint32_t count = 1;
        QVERIFY(!key->WriteBinary(QString(), &byte, 1));
        QVERIFY(!key->ReadBinary(QString(), &byte, count));
        QVERIFY(!key->HasValue(QString()));
        QVERIFY(!key->DeleteValue(QString()));
        QVERIFY(!key->HasSubkey(QString()));
        QVERIFY(!key->DeleteSubkeyTree(QString()));
        QString name = u"untouched"_s;
        // FirstValue fails on a key without values and leaves the caller's text alone, as the next
        // line checks.
        QVERIFY(!key->FirstValue(name)); // nothing was written, not even an unnamed value
        QCOMPARE(name, u"untouched"_s);

        // The empty name is a valid one: the key's unnamed value.
        QVERIFY(key->WriteString(u""_s, u"unnamed"_s));
        QCOMPARE(key->ReadString(u""_s, u"x"_s), u"unnamed"_s);
    }

    // Three ways for a key not to open: the store's file is no database, a folder stands in its
    // place, or the key is missing and may not be created.
    void unavailableKeyGivesDefaultsAndWritesNothing_data() {
        QTest::addColumn<int>("cause");
        QTest::newRow("garbage store") << 0;
        QTest::newRow("store is a folder") << 1;
        QTest::newRow("missing key opened without create") << 2;
    }
    void unavailableKeyGivesDefaultsAndWritesNothing() {
        QFETCH(int, cause);
        const auto file = pf::Device::registryFile();
        if (cause == 0) {
            std::ofstream(file, std::ios::binary) << "garbage, not a database";
        } else if (cause == 1) {
            std::filesystem::create_directory(file);
        }
        // Only the garbage file has bytes to compare; they show that a store which cannot be
        // opened is not overwritten or started anew.
        const QByteArray before = cause == 0 ? fileBytes(file) : QByteArray();
        {
            // Lives in a block of its own, so the key is gone before the file is compared.
            // Creation is asked for in the first two cases, where it has to fail, and left out in
            // the third.
            CRegistryKey key(pf::RegistryRoot::LocalMachine, kPath, cause != 2);
            QVERIFY(!key.IsOpen());
            QCOMPARE(key.ReadString(u"rootFolder"_s, u"\\"_s), u"\\"_s);
            QCOMPARE(key.ReadString(u"NewNoteFormat"_s, u""_s), u""_s);
            QCOMPARE(key.ReadDword(u"AutoSave"_s, 0), 0u);
            QCOMPARE(key.ReadDword(u"NewNoteZoom"_s, 2), 2u);
            QVERIFY(!key.WriteString(u"ActiveFileName"_s, u"\\a.pwi"_s));
            QVERIFY(!key.WriteDword(u"AutoSave"_s, 1));
            QVERIFY(!key.HasValue(u"rootFolder"_s));
            // There is nothing to close in a key that never opened, and Close says so with false.
            QVERIFY(!key.Close());
        }
        if (cause == 0)
            QCOMPARE(fileBytes(file), before);
        // The defaults returned above must not have created the value on the way.
        if (cause == 2)
            QVERIFY(!stored(u"rootFolder"_s).exists);
    }

    // Another program holding the store past the wait, or a failing disk: the read gives the
    // default, and the value stays as it was stored.
    void readThatFailsLeavesTheStoredValue_data() {
        QTest::addColumn<bool>("number");
        QTest::addColumn<int>("code");
        QTest::newRow("text, busy") << false << SQLITE_BUSY;
        QTest::newRow("text, I/O error") << false << SQLITE_IOERR;
        QTest::newRow("number, busy") << true << SQLITE_BUSY;
        QTest::newRow("number, I/O error") << true << SQLITE_IOERR;
    }
    void readThatFailsLeavesTheStoredValue() {
        QFETCH(bool, number);
        QFETCH(int, code);
        // Differs from the default used below (7 against 1, "kept" against "default"), so the
        // result tells which of the two was returned.
        const QByteArray kept = number ? dword(7) : utf16le(u"kept"_s) + QByteArray(2, '\0');
        storeRaw(u"Value"_s, number ? pf::RegDword : pf::RegSz, kept);
        // Opened before the failure is set up, so that the reading of the value fails and not the
        // opening of the key.
        auto key = openKey();
        QVERIFY(key->IsOpen());
        {
            // The failure is tied to the text of the statement that reads a value, and ends with
            // this block. If that statement is worded differently in the registry code, this text
            // has to follow.
            testing_support::FailingSqlite failing("SELECT type, data FROM key_values", code);
            if (number)
                QCOMPARE(key->ReadDword(u"Value"_s, 1), 1u);
            else
                QCOMPARE(key->ReadString(u"Value"_s, u"default"_s), u"default"_s);
            // Proves that the failure did strike; without it, the test could pass for some other
            // reason.
            QVERIFY(failing.failed() > 0);
        }
        // A failed read is not a missing value: had the default been written back, the user's
        // value would be lost.
        QCOMPARE(stored(u"Value"_s).bytes, kept);
        if (number)
            QCOMPARE(key->ReadDword(u"Value"_s, 1), 7u);
        else
            QCOMPARE(key->ReadString(u"Value"_s, u"default"_s), u"kept"_s);
    }

    // Another program in the middle of a write for longer than the wait: this one's writes
    // fail whole, its reads go on, and the store holds what it held. Within a stretch that
    // waits once (a start; here with a short wait of its own), the first wait that runs out
    // makes the store unavailable until the stretch ends, even once the other program has let
    // go: nothing is read, opened or written, and no default goes back.
    void writesFailWholeWhileAnotherProgramHoldsTheStorePastTheWait() {
        auto key = openKey();
        QVERIFY(key->WriteString(u"B"_s, u"old"_s));
        {
            // Begins the stretch with a wait of 100 ms, which keeps the test short.
            const pf::RegistryWaitOnce once(std::chrono::milliseconds(100));
            testing_support::SqliteLockHolder other(
                pf::Device::registryFile(), testing_support::SqliteLockHolder::Keeps::Writing);
            QVERIFY(other.isHeld());
            // The other holder keeps out writers only, so this read succeeds and does not use up
            // the wait.
            QCOMPARE(key->ReadString(u"B"_s, u"default"_s), u"old"_s);
            QVERIFY(!pf::RegistryWaitOnce::ranOut());
            // A is new and B exists already, so the checks at the end can tell whether either half
            // of a failed write got through.
            QVERIFY(!key->WriteAll({CRegistryKey::StringValue(u"A"_s, u"a"_s),
                                    CRegistryKey::StringValue(u"B"_s, u"new"_s)}));
            QVERIFY(pf::RegistryWaitOnce::ranOut());
            other.release();
            // The lock is gone by now and "old" is still stored, yet the default comes back,
            // because the wait has already run out in this stretch.
            QCOMPARE(key->ReadString(u"B"_s, u"default"_s), u"default"_s);
            QCOMPARE(key->ReadString(u"C"_s, u"default"_s), u"default"_s);
            QVERIFY(!key->WriteString(u"B"_s, u"new"_s));
            QVERIFY(!CRegistryKey(pf::RegistryRoot::LocalMachine, kPath, true).IsOpen());
            {
                // A stretch within it neither gives another wait nor ends the first's.
                const pf::RegistryWaitOnce inner;
                // The inner stretch was given no wait of its own, and the outer 100 ms still hold.
                QCOMPARE(pf::RegistryWaitOnce::wait(), std::chrono::milliseconds(100));
            }
            QVERIFY(pf::RegistryWaitOnce::ranOut());
        }
        // With the outer stretch over, the mark is cleared and the usual wait is back.
        QVERIFY(!pf::RegistryWaitOnce::ranOut());
        QCOMPARE(pf::RegistryWaitOnce::wait(), pf::RegistryWaitOnce::Usual);
        QVERIFY(!stored(u"A"_s).exists);
        // C was read with a default while the store was unavailable; this shows that the default
        // was not written.
        QVERIFY(!stored(u"C"_s).exists);
        QCOMPARE(stored(u"B"_s).bytes, utf16le(u"old"_s) + QByteArray(2, '\0'));
        // The key opened before the stretch works again without being opened anew.
        QVERIFY(key->WriteString(u"B"_s, u"new"_s));
        QCOMPARE(key->ReadString(u"B"_s, u"default"_s), u"new"_s);
    }

    // Another program that ends its write within the wait: this one waits for it, then writes.
    void aWriteWaitsForAnotherProgramThatFinishesWithinTheWait() {
        auto key = openKey();
        // Carries word from the other thread that it has tried to take the lock. Without it, the
        // write below could come first and would have nothing to wait for.
        std::promise<bool> taken;
        std::thread other([&taken] {
            // Keeps everyone out, where the test above used a holder that still lets others read.
            // The lock is held until the lambda ends, so the sleep sets how long the write has to
            // wait.
            testing_support::SqliteLockHolder lock(
                pf::Device::registryFile(), testing_support::SqliteLockHolder::Keeps::Everyone);
            taken.set_value(lock.isHeld());
            // The other program's write takes a moment, far less than the wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        // Both results are kept and checked after `join`. A failed QVERIFY returns from the
        // function at once, and destroying a thread that was not joined ends the whole program.
        const bool held = taken.get_future().get();
        const bool written = key->WriteString(u"A"_s, u"a"_s);
        other.join();
        QVERIFY(held);
        QVERIFY(written);
        QCOMPARE(stored(u"A"_s).bytes, utf16le(u"a"_s) + QByteArray(2, '\0'));
    }

    void writeAllStoresEveryValueOrNone() {
        auto key = openKey();
        QVERIFY(key->WriteString(u"B"_s, u"old"_s));
        // B is stored as text before this, so writing it as a number changes its type as well as
        // its bytes.
        const std::vector<pf::RegValue> values = {
            CRegistryKey::StringValue(u"A"_s, u"a"_s), CRegistryKey::DwordValue(u"B"_s, 2),
            CRegistryKey::StringValue(u"C"_s, u""_s), CRegistryKey::DwordValue(u"D"_s, 4)};
        {
            // The third write fails: the two before it are undone with it.
            testing_support::FailingSqlite failing("INSERT INTO key_values", SQLITE_IOERR, 2);
            QVERIFY(!key->WriteAll(values));
            // One failed statement is enough to give up: no further insert is tried after it.
            QCOMPARE(failing.failed(), 1);
        }
        QVERIFY(!stored(u"A"_s).exists);
        // B had already been overwritten when the third write failed, so its old text shows that
        // the undo also restores changed values.
        QCOMPARE(stored(u"B"_s).bytes, utf16le(u"old"_s) + QByteArray(2, '\0'));
        QVERIFY(!stored(u"C"_s).exists);
        QVERIFY(!stored(u"D"_s).exists);

        // The same list goes through once the failure is lifted, so the failed attempt left
        // nothing that blocks the next.
        QVERIFY(key->WriteAll(values));
        QCOMPARE(stored(u"A"_s).bytes, utf16le(u"a"_s) + QByteArray(2, '\0'));
        QCOMPARE(stored(u"B"_s).bytes, dword(2));
        QCOMPARE(stored(u"B"_s).type, std::uint32_t{pf::RegDword});
        QCOMPARE(stored(u"C"_s).bytes, QByteArray(2, '\0'));
        QCOMPARE(stored(u"D"_s).bytes, dword(4));
        // Values new to the key are created in the order given.
        QString name;
        // B comes first because it existed before the write and kept its place when overwritten; A
        // and C follow in the order of the list.
        QVERIFY(key->FirstValue(name));
        QCOMPARE(name, u"B"_s);
        QVERIFY(key->NextValue(name));
        QCOMPARE(name, u"A"_s);
        QVERIFY(key->NextValue(name));
        QCOMPARE(name, u"C"_s);
        QVERIFY(!key->WriteAll({CRegistryKey::StringValue(QString(), u"x"_s)}));
    }

    void namesCompareWithoutCase() {
        auto key = openKey();
        QVERIFY(key->WriteString(u"ActiveFileName"_s, u"\\n.pwi"_s));
        QCOMPARE(key->ReadString(u"ACTIVEFILENAME"_s, u"d"_s), u"\\n.pwi"_s);
        // The letter Ü is not ASCII, so the comparison has to fold case beyond A to Z.
        QVERIFY(key->WriteDword(u"Überblick"_s, 4));
        QCOMPARE(key->ReadDword(u"überblick"_s, 0), 4u);
        // Opened without the right to create, so it can hold the value below only by being the
        // same key under another spelling.
        CRegistryKey other(pf::RegistryRoot::LocalMachine, u"SOFTWARE\\orvanel\\QUILLERY"_s, false);
        QVERIFY(other.HasValue(u"activefilename"_s));
        QString name;
        QVERIFY(other.FirstValue(name));
        // Names are found in any case but listed as they were first written.
        QCOMPARE(name, u"ActiveFileName"_s);
    }

    void binaryValuesRoundTripAndReportTheirSize() {
        auto key = openKey();
        // Zeros at both ends and in between other bytes would show if the data were treated as
        // text ending at a NUL.
        const unsigned char bytes[] = {0, 1, 2, 0xff, 0};
        QVERIFY(key->WriteBinary(u"Blob"_s, bytes, sizeof bytes));
        QCOMPARE(stored(u"Blob"_s).type, std::uint32_t{pf::RegBinary});

        unsigned char buffer[8] = {};
        // Goes in as the room in the buffer and comes back as the number of bytes read.
        std::uint32_t count = sizeof buffer;
        QVERIFY(key->ReadBinary(u"Blob"_s, buffer, count));
        QCOMPARE(count, 5u);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 5),
                 QByteArray(reinterpret_cast<const char*>(bytes), 5));

        // Three bytes are too few for five: the read fails and `count` tells the size to come back
        // with.
        count = 3;
        QVERIFY(!key->ReadBinary(u"Blob"_s, buffer, count));
        QCOMPARE(count, 5u); // the size needed
        count = sizeof buffer;
        QVERIFY(!key->ReadBinary(u"Blob"_s, nullptr, count));
        QVERIFY(!key->ReadBinary(u"Missing"_s, buffer, count));
        // Neither the read without a buffer nor the one of a missing value changed the 8 that was
        // passed in.
        QCOMPARE(count, 8u);
        // Null data is refused even with a length of 0, and the five bytes stored before stay.
        QVERIFY(!key->WriteBinary(u"Blob"_s, nullptr, 0));
        QCOMPARE(stored(u"Blob"_s).bytes.size(), 5);
    }

    void enumerationWalksSubkeysAndValuesAndEnds() {
        auto key = openKey();
        // Created as b, A, c and listed below as A, b, c: subkeys come sorted, not in the order
        // they were made.
        for (const QString& sub : {u"b"_s, u"A"_s, u"c"_s})
            QVERIFY(
                CRegistryKey(pf::RegistryRoot::LocalMachine, kPath + u"\\"_s + sub, true).IsOpen());
        QString name;
        QVERIFY(key->FirstSubkey(name));
        QCOMPARE(name, u"A"_s);
        QVERIFY(key->NextSubkey(name));
        QCOMPARE(name, u"b"_s);
        QVERIFY(key->NextSubkey(name));
        QCOMPARE(name, u"c"_s);
        QVERIFY(!key->NextSubkey(name));
        // At the end of the subkeys the name is emptied, while the walk over values further down
        // leaves it as it was.
        QCOMPARE(name, u""_s);
        // Takes an index counted from 0, so with three subkeys 3 is the first that fails.
        QVERIFY(key->SubkeyAt(1, name));
        QCOMPARE(name, u"b"_s);
        QVERIFY(!key->SubkeyAt(3, name));
        QCOMPARE(name, u""_s);

        QVERIFY(key->WriteDword(u"second"_s, 2));
        QVERIFY(key->WriteDword(u"first"_s, 1));
        QVERIFY(key->FirstValue(name));
        // Values come in the order they were created, unlike subkeys: sorted by name, "first"
        // would lead.
        QCOMPARE(name, u"second"_s);
        QVERIFY(key->NextValue(name));
        QCOMPARE(name, u"first"_s);
        QVERIFY(!key->NextValue(name));
        QCOMPARE(name, u"first"_s); // left as it was

        // A name longer than the 260-character buffer cannot be enumerated.
        CRegistryKey fresh(pf::RegistryRoot::LocalMachine, u"Other"_s, true);
        // Writing a name of 300 characters works; it is the listing that fails, and it leaves
        // `name` untouched.
        QVERIFY(fresh.WriteDword(QString(300, u'n'), 1));
        name = u"kept"_s;
        QVERIFY(!fresh.FirstValue(name));
        QCOMPARE(name, u"kept"_s);
        QVERIFY(!fresh.FirstSubkey(name));
        QCOMPARE(name, u""_s);
    }

    void deleteSubkeyTreeRemovesNestedKeys() {
        // Creating a nested path creates the keys above it too, so Tree and Tree\a exist although
        // neither is opened by itself.
        for (const QString& path : {u"Tree\\a\\b"_s, u"Tree\\a\\c\\d"_s, u"Tree\\e"_s, u"Keep"_s}) {
            CRegistryKey sub(pf::RegistryRoot::LocalMachine, kPath + u"\\"_s + path, true);
            QVERIFY(sub.WriteDword(u"v"_s, 1));
        }
        auto key = openKey();
        QVERIFY(key->HasSubkey(u"Tree\\a\\c\\d"_s));
        QVERIFY(!key->DeleteSubkeyTree(u"Missing"_s));
        QVERIFY(!key->DeleteSubkeyTree(u""_s)); // this key itself is not a subkey
        // Neither refused deletion has taken anything away.
        QVERIFY(key->HasSubkey(u"Tree\\a\\b"_s));

        // Given in lower case, it still removes Tree with all that is nested below it, while its
        // neighbour Keep and its value remain.
        QVERIFY(key->DeleteSubkeyTree(u"tree"_s));
        QVERIFY(!key->HasSubkey(u"Tree"_s));
        QVERIFY(key->HasSubkey(u"Keep"_s));
        QCOMPARE(stored(u"v"_s, kPath + u"\\Keep"_s).bytes, dword(1));
        QString name;
        QVERIFY(key->FirstSubkey(name));
        QCOMPARE(name, u"Keep"_s);
        QVERIFY(!key->NextSubkey(name));
    }

    void hasValueAndDeleteValue() {
        auto key = openKey();
        QVERIFY(!key->HasValue(u"AutoSave"_s));
        QVERIFY(key->WriteDword(u"AutoSave"_s, 1));
        QVERIFY(key->HasValue(u"autosave"_s));
        QVERIFY(key->DeleteValue(u"AutoSave"_s));
        QVERIFY(!key->HasValue(u"AutoSave"_s));
        // Deleting a value that is already gone is reported as false.
        QVERIFY(!key->DeleteValue(u"AutoSave"_s));
    }

    void closeEndsTheKeyEarly() {
        auto key = openKey();
        QVERIFY(key->Close());
        QVERIFY(!key->IsOpen());
        // Close succeeds once; afterwards the key behaves like one that never opened, so reads
        // give the default and writes fail.
        QVERIFY(!key->Close());
        QCOMPARE(key->ReadDword(u"AutoSave"_s, 0), 0u);
        QVERIFY(!key->WriteDword(u"AutoSave"_s, 1));
        // Looked up through a handle of its own, since the closed key could not tell whether
        // something was written.
        QVERIFY(!stored(u"AutoSave"_s).exists);
    }

private:
    // Held by pointer so that `cleanup` can remove the device and `init` can make the next one.
    std::unique_ptr<testing_support::TempDevice> device_;
};

QTEST_GUILESS_MAIN(TestCRegistryKey)
#include "registry_key_test.moc"
