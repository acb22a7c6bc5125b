#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "tests/support/TempDevice.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

using pf::Storage;
using testing_support::TempDevice;
namespace fs = std::filesystem;

namespace {

using Kinds = QMap<QString, Storage::Kind>;

Kinds kindsOf(const std::vector<Storage::Entry>& entries) {
    Kinds kinds;
    for (const Storage::Entry& entry : entries)
        kinds.insert(entry.name, entry.kind);
    return kinds;
}

QStringList namesIn(const QString& folder) {
    QStringList names;
    for (const Storage::Entry& entry :
         Storage::list(folder).value_or(std::vector<Storage::Entry>{}))
        names << entry.name;
    names.sort();
    return names;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    std::optional<pf::AtomicFile> file = Storage::createForWriting(path);
    return file && file->write(bytes) && file->commit();
}

QByteArray readWhole(const QString& path) {
    std::optional<pf::FileReader> reader = Storage::openForReading(path);
    if (!reader)
        return "<unreadable>";
    QByteArray bytes;
    char buffer[7]; // small on purpose: several reads per file
    qint64 got;
    while ((got = reader->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return got < 0 ? "<read failed>" : bytes;
}

} // namespace

class StorageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(device_.emplace().isValid()); }
    void cleanup() { device_.reset(); }

    void pathValidation_data();
    void pathValidation();
    void refusedPathTouchesNothing();
    void linksInsideAPathAreNotFollowed();

    void listReportsKindsWithoutFollowingLinks();
    void listLeavesOutNamesNoDevicePathCanHold();
    void listFailures();
    void namesFromOtherMachinesAreOpenedAndSavedButNeverMade();
    void existsAndIsFolder();
    void createFolder();

    void readerReadsWholeRegularFiles();
    void readerRefusesAnythingElse();

    void writeCreatesWithNormalPermissions();
    void writeReplacesWholeContent();
    void replacedFileKeepsItsPermissionsAndOwner_data();
    void replacedFileKeepsItsPermissionsAndOwner();
    void fileWithoutWritePermissionIsNotReplaced();
    void abortedWriteKeepsOldFile();
    void failedWriteKeepsOldFile();
    void commitFailsWhenFolderVanished();
    void writeRefusesConflictingPaths();

    void moveFileAndFolder();
    void moveRefusesExistingTarget_data();
    void moveRefusesExistingTarget();
    void moveFailures();
    void copyFile();
    void copyRefusesExistingTarget_data();
    void copyRefusesExistingTarget();

    void removeFile();
    void removeTreeDeletesEverything();
    void removeTreeLeavesLinkTargetsAlone();
    void removeTreeRefusals();

    void moveToTrashKeepsEntriesRestorable();
    void moveToTrashRefusals();
    void moveToTrashOnAnotherFileSystemUsesItsTopFolder();

private:
    fs::path host(const QString& path) const { return device_->host(path); }
    std::optional<TempDevice> device_;
};

void StorageTest::pathValidation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    // Names from other machines may hold what the handheld refused; names made here may not.
    QTest::addColumn<bool>("portable");
    QTest::newRow("root") << "\\" << true << true;
    QTest::newRow("nested note") << "\\My Documents\\Work\\Plan.pwi" << true << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("\\Été\\Заметки 日本.pwi") << true << true;
    QTest::newRow("surrogate pair") << QString::fromUtf8("\\a\\😀.pwi") << true << true;
    QTest::newRow("dots in a name") << "\\...\\.pwi" << true << true;
    QTest::newRow("spaces") << "\\ a \\ b" << true << true;
    QTest::newRow("255 bytes") << "\\" + QString(255, 'x') << true << true;
    QTest::newRow("255 bytes of CJK") << "\\" + QString(85, QChar(0x65E5)) << true << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("relative") << "My Documents" << false << false;
    QTest::newRow("parent") << "\\..\\x" << false << false;
    QTest::newRow("parent at end") << "\\a\\.." << false << false;
    QTest::newRow("current") << "\\a\\.\\b" << false << false;
    QTest::newRow("empty component") << "\\a\\\\b" << false << false;
    QTest::newRow("double root") << "\\\\" << false << false;
    QTest::newRow("trailing backslash") << "\\a\\" << false << false;
    QTest::newRow("colon") << "\\a:b" << true << false;
    QTest::newRow("slash") << "\\a/b" << false << false;
    QTest::newRow("star") << "\\a*" << true << false;
    QTest::newRow("question") << "\\a?" << true << false;
    QTest::newRow("quote") << "\\a\"b" << true << false;
    QTest::newRow("less") << "\\a<b" << true << false;
    QTest::newRow("greater") << "\\a>b" << true << false;
    QTest::newRow("pipe") << "\\a|b" << true << false;
    QTest::newRow("tab") << "\\a\tb" << true << false;
    QTest::newRow("control 0x1f") << "\\a" + QString(QChar(0x1f)) << true << false;
    QTest::newRow("NUL") << "\\a" + QString(QChar(0)) + "b" << false << false;
    QTest::newRow("lone high surrogate") << "\\a" + QString(QChar(0xD83D)) << false << false;
    QTest::newRow("lone low surrogate") << "\\" + QString(QChar(0xDE00)) + "a" << false << false;
    QTest::newRow("256 bytes") << "\\" + QString(256, 'x') << false << false;
    QTest::newRow("258 bytes of CJK") << "\\" + QString(86, QChar(0x65E5)) << false << false;
}

void StorageTest::pathValidation() {
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(bool, portable);
    QCOMPARE(Storage::isValidPath(path), valid);
    QCOMPARE(Storage::hostPath(path).has_value(), valid);
    if (path.size() > 1 && path.startsWith('\\') && path.count('\\') == 1) {
        QCOMPARE(Storage::isHostName(path.mid(1)), valid);
        QCOMPARE(Storage::isValidName(path.mid(1)), portable);
    }
}

void StorageTest::refusedPathTouchesNothing() {
    device_->writeFile("\\a.pwi", "old");
    const fs::path outside = device_->folder() / "escape";
    QVERIFY(!Storage::createFolder("\\..\\escape"));
    QCOMPARE(Storage::lastError(), EINVAL);
    QVERIFY(!Storage::createForWriting("\\..\\escape.pwi"));
    QVERIFY(!Storage::move("\\a.pwi", "\\..\\escape"));
    QVERIFY(!Storage::copyFile("\\a.pwi", "\\..\\escape"));
    QVERIFY(!Storage::exists("\\a.pwi\\"));
    QVERIFY(!fs::exists(outside));
    QVERIFY(!fs::exists(device_->folder() / "escape.pwi"));
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("old"));
    QCOMPARE(*Storage::hostPath("\\My Documents\\a.pwi"),
             device_->folder() / "Storage" / "My Documents" / "a.pwi");
}

void StorageTest::linksInsideAPathAreNotFollowed() {
    // A link planted in the storage must not carry any device path outside it.
    const fs::path outside = device_->folder() / "outside";
    fs::create_directories(outside);
    { std::ofstream(outside / "secret.pwi") << "secret"; }
    fs::create_directory_symlink(outside, host("\\out"));

    QVERIFY(!Storage::exists("\\out\\secret.pwi"));
    QVERIFY(!Storage::openForReading("\\out\\secret.pwi"));
    QVERIFY(!Storage::list("\\out"));
    QVERIFY(!Storage::createForWriting("\\out\\new.pwi"));
    QVERIFY(!Storage::createFolder("\\out\\new"));
    QVERIFY(!Storage::removeFile("\\out\\secret.pwi"));
    QVERIFY(!Storage::move("\\out\\secret.pwi", "\\stolen.pwi"));
    QVERIFY(!Storage::copyFile("\\out\\secret.pwi", "\\stolen.pwi"));
    QVERIFY(!device_->exists("\\stolen.pwi"));
    QCOMPARE(fs::directory_iterator(outside)->path().filename(), fs::path("secret.pwi"));
    QCOMPARE(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

void StorageTest::listReportsKindsWithoutFollowingLinks() {
    device_->writeFile("\\f\\a.pwi", "x");
    device_->makeFolder("\\f\\sub");
    device_->makeFolder(QString::fromUtf8("\\f\\Été"));
    fs::create_directory_symlink(host("\\f\\sub"), host("\\f\\toFolder"));
    fs::create_symlink(host("\\f\\a.pwi"), host("\\f\\toFile"));
    fs::create_symlink("cycle2", host("\\f\\cycle1"));
    fs::create_symlink("cycle1", host("\\f\\cycle2"));
    QVERIFY(::mkfifo(host("\\f\\fifo").c_str(), 0600) == 0);

    const auto entries = Storage::list("\\f");
    QVERIFY(entries);
    QCOMPARE(Storage::lastError(), 0);
    const Kinds expected{{"a.pwi", Storage::Kind::File},
                         {"sub", Storage::Kind::Folder},
                         {QString::fromUtf8("Été"), Storage::Kind::Folder},
                         {"toFolder", Storage::Kind::Other},
                         {"toFile", Storage::Kind::Other},
                         {"cycle1", Storage::Kind::Other},
                         {"cycle2", Storage::Kind::Other},
                         {"fifo", Storage::Kind::Other}};
    QCOMPARE(kindsOf(*entries), expected);
    QCOMPARE(entries->size(), std::size_t(8)); // no "." or ".."

    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "f"}));
}

void StorageTest::listLeavesOutNamesNoDevicePathCanHold() {
    // Host names that no device path could name again would give the tree dead items.
    device_->makeFolder("\\f");
    for (const char* name : {"a:b", "a\\b.pwi", "bad\xff.pwi", "tab\tname", "ok.pwi"})
        std::ofstream(host("\\f") / name) << "x";
    // Kept: names the handheld refused, which other machines give. Left out: a backslash,
    // which a device path reads as a separator, and a name that is not UTF-8.
    QCOMPARE(namesIn("\\f"), (QStringList{"a:b", "ok.pwi", "tab\tname"}));
    fs::remove_all(host("\\f")); // QTemporaryDir cannot remove a name that is not UTF-8
}

void StorageTest::namesFromOtherMachinesAreOpenedAndSavedButNeverMade() {
    const QString meeting = "\\My Documents\\Meeting 10:30.pwi";
    std::ofstream(host("\\My Documents") / "Meeting 10:30.pwi") << "agenda";
    QVERIFY(Storage::exists(meeting));
    std::optional<pf::FileReader> reader = Storage::openForReading(meeting);
    QVERIFY(reader);
    QVERIFY(writeWhole(meeting, "minutes"));
    QCOMPARE(device_->readFile(meeting), QByteArray("minutes"));
    // What the program makes keeps the portable rule.
    QVERIFY(!Storage::createForWriting("\\My Documents\\Meeting 11:30.pwi"));
    QCOMPARE(Storage::lastError(), EINVAL);
    QVERIFY(!Storage::createFolder("\\My Documents\\a:b"));
    QVERIFY(!Storage::copyFile(meeting, "\\My Documents\\copy:1.pwi"));
    QVERIFY(!Storage::move(meeting, "\\My Documents\\moved?.pwi"));
    QVERIFY(Storage::move(meeting, "\\My Documents\\Meeting.pwi"));
    QCOMPARE(namesIn("\\My Documents"), QStringList{"Meeting.pwi"});
}

void StorageTest::listFailures() {
    device_->writeFile("\\a.pwi");
    QVERIFY(!Storage::list("\\missing"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!Storage::list("\\a.pwi"));
    QCOMPARE(Storage::lastError(), ENOTDIR);
    const auto empty = Storage::list("\\My Documents");
    QVERIFY(empty && empty->empty());
}

void StorageTest::existsAndIsFolder() {
    device_->writeFile("\\f\\a.pwi");
    fs::create_directory_symlink(host("\\f"), host("\\toFolder"));
    fs::create_symlink("nowhere", host("\\dangling"));

    struct Case {
        const char* path;
        bool exists;
        bool folder;
    };
    for (const Case& c :
         {Case{"\\", true, true}, Case{"\\f", true, true}, Case{"\\f\\a.pwi", true, false},
          Case{"\\toFolder", true, false}, Case{"\\dangling", true, false},
          Case{"\\missing", false, false}, Case{"\\f\\a.pwi\\x", false, false}}) {
        QVERIFY2(Storage::exists(c.path) == c.exists, c.path);
        QVERIFY2(Storage::isFolder(c.path) == c.folder, c.path);
    }
}

void StorageTest::createFolder() {
    QVERIFY(Storage::createFolder("\\New Folder"));
    QVERIFY(fs::is_directory(host("\\New Folder")));
    QVERIFY(!Storage::createFolder("\\New Folder"));
    QCOMPARE(Storage::lastError(), EEXIST);
    device_->writeFile("\\file");
    QVERIFY(!Storage::createFolder("\\file"));
    QVERIFY(!Storage::createFolder("\\a\\b")); // only the last component is made
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!device_->exists("\\a"));
    QVERIFY(!Storage::createFolder("\\"));
}

void StorageTest::readerReadsWholeRegularFiles() {
    const QByteArray content("0123456789abcdefghij\0tail", 25);
    device_->writeFile("\\a.pwi", content);
    device_->writeFile("\\empty.pwi");
    std::optional<pf::FileReader> reader = Storage::openForReading("\\a.pwi");
    QVERIFY(reader);
    QCOMPARE(reader->size(), std::optional<qint64>(25));
    QCOMPARE(readWhole("\\a.pwi"), content);
    QCOMPARE(readWhole("\\empty.pwi"), QByteArray());
    QCOMPARE(Storage::openForReading("\\empty.pwi")->size(), std::optional<qint64>(0));
}

void StorageTest::readerRefusesAnythingElse() {
    device_->writeFile("\\a.pwi", "x");
    fs::create_symlink(host("\\a.pwi"), host("\\link.pwi"));
    QVERIFY(::mkfifo(host("\\fifo.pwi").c_str(), 0600) == 0); // must not block the open
    struct Case {
        const char* path;
        int error;
    };
    for (const Case& c :
         {Case{"\\missing.pwi", ENOENT}, Case{"\\My Documents", EISDIR}, Case{"\\link.pwi", ELOOP},
          Case{"\\fifo.pwi", EINVAL}, Case{"\\", EBUSY}}) {
        QVERIFY2(!Storage::openForReading(c.path), c.path);
        QCOMPARE(Storage::lastError(), c.error);
    }
}

void StorageTest::writeCreatesWithNormalPermissions() {
    const mode_t previous = ::umask(027);
    const bool written = writeWhole("\\My Documents\\new.pwi", "content");
    ::umask(previous);
    QVERIFY(written);
    QCOMPARE(device_->readFile("\\My Documents\\new.pwi"), QByteArray("content"));
    struct stat st {};
    QCOMPARE(::stat(host("\\My Documents\\new.pwi").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(namesIn("\\My Documents"), QStringList{"new.pwi"}); // no temporary file left
}

void StorageTest::writeReplacesWholeContent() {
    device_->writeFile("\\a.pwi", "a much longer old content");
    std::optional<pf::AtomicFile> file = Storage::createForWriting("\\a.pwi");
    QVERIFY(file);
    QVERIFY(file->write("sh"));
    QVERIFY(file->write(QByteArrayView("ort", 3)));
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("a much longer old content"));
    QVERIFY(file->commit());
    QCOMPARE(file->error(), 0);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("short"));
    QVERIFY(!file->write("more")); // a committed writer is done
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
}

void StorageTest::replacedFileKeepsItsPermissionsAndOwner_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group reads") << 0640;
    QTest::newRow("everyone writes") << 0666;
}

void StorageTest::replacedFileKeepsItsPermissionsAndOwner() {
    QFETCH(int, mode);
    device_->writeFile("\\a.pwi", "old");
    const std::string path = host("\\a.pwi");
    QCOMPARE(::chmod(path.c_str(), mode_t(mode)), 0);
    // Only the superuser may give a file away, and only then keep another owner.
    const bool otherOwner = ::geteuid() == 0;
    if (otherOwner)
        QCOMPARE(::chown(path.c_str(), 4321, 4322), 0);
    const mode_t previous = ::umask(077);
    const bool written = writeWhole("\\a.pwi", "new");
    ::umask(previous);
    QVERIFY(written);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("new"));
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
    if (otherOwner) {
        QCOMPARE(st.st_uid, uid_t(4321));
        QCOMPARE(st.st_gid, gid_t(4322));
    }
}

void StorageTest::fileWithoutWritePermissionIsNotReplaced() {
    device_->writeFile("\\a.pwi", "read-only note");
    const std::string path = host("\\a.pwi");
    QCOMPARE(::chmod(path.c_str(), 0444), 0);
    QVERIFY(!Storage::createForWriting("\\a.pwi"));
    QCOMPARE(Storage::lastError(), EACCES);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("read-only note"));
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
    ::chmod(path.c_str(), 0644);
}

void StorageTest::abortedWriteKeepsOldFile() {
    device_->writeFile("\\a.pwi", "old");
    {
        std::optional<pf::AtomicFile> file = Storage::createForWriting("\\a.pwi");
        QVERIFY(file);
        QVERIFY(file->write("new and unfinished"));
        std::optional<pf::AtomicFile> moved = std::move(file); // the moved-from one is inert
    }
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("old"));
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
    {
        std::optional<pf::AtomicFile> fresh = Storage::createForWriting("\\b.pwi");
        QVERIFY(fresh && fresh->write("x"));
    }
    QVERIFY(!device_->exists("\\b.pwi"));
}

void StorageTest::failedWriteKeepsOldFile() {
    // A file size limit makes the write fail part-way, as a full disk would.
    device_->writeFile("\\a.pwi", "old");
    std::optional<pf::AtomicFile> file = Storage::createForWriting("\\a.pwi");
    QVERIFY(file);
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = file->write(QByteArray(8192, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!wrote);
    QCOMPARE(file->error(), EFBIG);
    QVERIFY(!file->write("more"));
    QVERIFY(!file->commit());
    QCOMPARE(file->error(), EFBIG);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("old"));
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
}

void StorageTest::commitFailsWhenFolderVanished() {
    device_->writeFile("\\f\\a.pwi", "old");
    std::optional<pf::AtomicFile> file = Storage::createForWriting("\\f\\a.pwi");
    QVERIFY(file);
    fs::remove_all(host("\\f"));
    file->write("new");
    QVERIFY(!file->commit());
    QCOMPARE(file->error(), ENOENT);
    QVERIFY(!device_->exists("\\f"));
}

void StorageTest::writeRefusesConflictingPaths() {
    device_->writeFile("\\file.pwi", "old");
    device_->makeFolder("\\folder.pwi");
    fs::create_symlink(host("\\file.pwi"), host("\\link.pwi"));
    struct Case {
        const char* path;
        int error;
    };
    for (const Case& c :
         {Case{"\\file.pwi\\x.pwi", ENOTDIR}, Case{"\\missing\\x.pwi", ENOENT},
          Case{"\\folder.pwi", EISDIR}, Case{"\\link.pwi", EEXIST}, Case{"\\", EBUSY}}) {
        QVERIFY2(!Storage::createForWriting(c.path), c.path);
        QCOMPARE(Storage::lastError(), c.error);
    }
    QCOMPARE(device_->readFile("\\file.pwi"), QByteArray("old"));
    QVERIFY(fs::is_symlink(host("\\link.pwi")));
}

void StorageTest::moveFileAndFolder() {
    device_->writeFile("\\a.pwi", "note");
    device_->writeFile("\\f\\sub\\b.pwi", "deep");
    device_->makeFolder("\\g");

    QVERIFY(Storage::move("\\a.pwi", "\\f\\renamed.pwi"));
    QVERIFY(!device_->exists("\\a.pwi"));
    QCOMPARE(device_->readFile("\\f\\renamed.pwi"), QByteArray("note"));

    QVERIFY(Storage::move("\\f", "\\g\\f2"));
    QVERIFY(!device_->exists("\\f"));
    QCOMPARE(device_->readFile("\\g\\f2\\sub\\b.pwi"), QByteArray("deep"));
    QCOMPARE(device_->readFile("\\g\\f2\\renamed.pwi"), QByteArray("note"));
}

void StorageTest::moveRefusesExistingTarget_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("file onto file") << "\\a.pwi"
                                    << "\\b.pwi";
    QTest::newRow("file onto folder") << "\\a.pwi"
                                      << "\\empty";
    QTest::newRow("folder onto empty folder") << "\\f"
                                              << "\\empty";
    QTest::newRow("folder onto file") << "\\f"
                                      << "\\b.pwi";
    QTest::newRow("file onto itself") << "\\a.pwi"
                                      << "\\a.pwi";
    QTest::newRow("file onto dangling link") << "\\a.pwi"
                                             << "\\dangling";
}

void StorageTest::moveRefusesExistingTarget() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    device_->writeFile("\\a.pwi", "a");
    device_->writeFile("\\b.pwi", "b");
    device_->writeFile("\\f\\in.pwi", "in");
    device_->makeFolder("\\empty");
    fs::create_symlink("nowhere", host("\\dangling"));

    QVERIFY(!Storage::move(source, target));
    QCOMPARE(Storage::lastError(), EEXIST);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("a"));
    QCOMPARE(device_->readFile("\\b.pwi"), QByteArray("b"));
    QCOMPARE(device_->readFile("\\f\\in.pwi"), QByteArray("in"));
    QVERIFY(Storage::list("\\empty")->empty());
    QVERIFY(fs::is_symlink(host("\\dangling")));
}

void StorageTest::moveFailures() {
    device_->writeFile("\\f\\in.pwi", "in");
    QVERIFY(!Storage::move("\\missing.pwi", "\\x.pwi"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!Storage::move("\\f\\in.pwi", "\\missing\\in.pwi"));
    QVERIFY(!Storage::move("\\f", "\\f\\inside")); // a folder into itself
    QVERIFY(!Storage::move("\\", "\\x"));
    QVERIFY(!Storage::move("\\f", "\\"));
    QCOMPARE(device_->readFile("\\f\\in.pwi"), QByteArray("in"));
    QCOMPARE(namesIn("\\f"), QStringList{"in.pwi"});
}

void StorageTest::copyFile() {
    QByteArray content(200 * 1024, '\0'); // more than one copy buffer
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    device_->writeFile("\\a.pwi", content);
    device_->makeFolder("\\f");
    QVERIFY(Storage::copyFile("\\a.pwi", "\\f\\a.pwi"));
    QCOMPARE(device_->readFile("\\f\\a.pwi"), content);
    QCOMPARE(device_->readFile("\\a.pwi"), content);
    QCOMPARE(namesIn("\\f"), QStringList{"a.pwi"});

    QVERIFY(!Storage::copyFile("\\f", "\\g"));
    QCOMPARE(Storage::lastError(), EISDIR);
    QVERIFY(!Storage::copyFile("\\missing", "\\g"));
    QVERIFY(!Storage::copyFile("\\a.pwi", "\\missing\\a.pwi"));
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi", "f"}));
}

void StorageTest::copyRefusesExistingTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("file") << "\\b.pwi";
    QTest::newRow("folder") << "\\f";
    QTest::newRow("itself") << "\\a.pwi";
    QTest::newRow("dangling link") << "\\dangling";
}

void StorageTest::copyRefusesExistingTarget() {
    QFETCH(QString, target);
    device_->writeFile("\\a.pwi", "a");
    device_->writeFile("\\b.pwi", "b");
    device_->makeFolder("\\f");
    fs::create_symlink("nowhere", host("\\dangling"));
    QVERIFY(!Storage::copyFile("\\a.pwi", target));
    QCOMPARE(Storage::lastError(), EEXIST);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("a"));
    QCOMPARE(device_->readFile("\\b.pwi"), QByteArray("b"));
    QVERIFY(Storage::list("\\f")->empty());
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi", "b.pwi", "dangling", "f"}));
}

void StorageTest::removeFile() {
    device_->writeFile("\\a.pwi");
    device_->makeFolder("\\f");
    QVERIFY(Storage::removeFile("\\a.pwi"));
    QVERIFY(!device_->exists("\\a.pwi"));
    QVERIFY(!Storage::removeFile("\\a.pwi"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!Storage::removeFile("\\f"));
    QCOMPARE(Storage::lastError(), EISDIR);
    QVERIFY(device_->exists("\\f"));
}

void StorageTest::removeTreeDeletesEverything() {
    device_->writeFile("\\f\\a.pwi");
    device_->writeFile("\\f\\x\\y\\z\\deep.pwi", "deep");
    device_->makeFolder("\\f\\empty");
    device_->writeFile("\\keep\\k.pwi", "k");
    QVERIFY(Storage::removeTree("\\f"));
    QCOMPARE(Storage::lastError(), 0);
    QVERIFY(!device_->exists("\\f"));
    QCOMPARE(device_->readFile("\\keep\\k.pwi"), QByteArray("k"));
}

void StorageTest::removeTreeLeavesLinkTargetsAlone() {
    const fs::path outside = device_->folder() / "outside";
    fs::create_directories(outside / "sub");
    std::ofstream(outside / "sub" / "precious.pwi") << "precious";
    std::ofstream(outside / "file.pwi") << "file";
    device_->writeFile("\\f\\a.pwi");
    fs::create_directory_symlink(outside, host("\\f\\toOutside"));
    fs::create_symlink(outside / "file.pwi", host("\\f\\toFile"));
    fs::create_symlink("loop", host("\\f\\loop"));

    QVERIFY(Storage::removeTree("\\f"));
    QVERIFY(!device_->exists("\\f"));
    QVERIFY(fs::exists(outside / "sub" / "precious.pwi"));
    QVERIFY(fs::exists(outside / "file.pwi"));
}

void StorageTest::removeTreeRefusals() {
    device_->writeFile("\\f\\a.pwi");
    device_->writeFile("\\b.pwi");
    fs::create_directory_symlink(host("\\f"), host("\\toF"));
    QVERIFY(!Storage::removeTree("\\toF")); // the link is no folder of the storage
    QVERIFY(!Storage::removeTree("\\b.pwi"));
    QCOMPARE(Storage::lastError(), ENOTDIR);
    QVERIFY(!Storage::removeTree("\\"));
    QVERIFY(!Storage::removeTree("\\missing"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(device_->exists("\\f\\a.pwi"));
    QVERIFY(device_->exists("\\b.pwi"));
    QVERIFY(device_->exists("\\toF"));
}

namespace {

QByteArray readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

QStringList hostNames(const fs::path& folder) {
    QStringList names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

} // namespace

void StorageTest::moveToTrashKeepsEntriesRestorable() {
    pf::Clock::setSource([] { return pf::LocalTime{2026, 3, 4, 5, 6, 7}; });
    const fs::path trash = device_->trash();
    device_->writeFile("\\My Documents\\a b.pwi", "first");
    device_->writeFile("\\f\\sub\\deep.pwi", "deep");
    fs::create_symlink("/nowhere", host("\\f\\link"));
    QVERIFY(Storage::moveToTrash("\\My Documents\\a b.pwi"));
    device_->writeFile("\\My Documents\\a b.pwi", "second");
    QVERIFY(Storage::moveToTrash("\\My Documents\\a b.pwi"));
    QVERIFY(Storage::moveToTrash("\\f"));
    pf::Clock::setSource({});

    QVERIFY(!device_->exists("\\My Documents\\a b.pwi"));
    QVERIFY(!device_->exists("\\f"));
    QCOMPARE(hostNames(trash / "files"), QStringList({"a b.pwi", "a b.pwi.2", "f"}));
    QCOMPARE(hostNames(trash / "info"),
             QStringList({"a b.pwi.2.trashinfo", "a b.pwi.trashinfo", "f.trashinfo"}));
    QCOMPARE(readHost(trash / "files" / "a b.pwi"), QByteArray("first"));
    QCOMPARE(readHost(trash / "files" / "a b.pwi.2"), QByteArray("second"));
    QCOMPARE(readHost(trash / "files" / "f" / "sub" / "deep.pwi"), QByteArray("deep"));
    QVERIFY(fs::is_symlink(trash / "files" / "f" / "link"));
    const QByteArray where = QFile::encodeName(
        QString::fromStdString(host("\\My Documents\\a b.pwi").string()).replace(" ", "%20"));
    QCOMPARE(readHost(trash / "info" / "a b.pwi.2.trashinfo"),
             "[Trash Info]\nPath=" + where + "\nDeletionDate=2026-03-04T05:06:07\n");
    QVERIFY(readHost(trash / "info" / "f.trashinfo")
                .contains("Path=" +
                          QFile::encodeName(QString::fromStdString(host("\\f").string())) + "\n"));
}

void StorageTest::moveToTrashRefusals() {
    device_->writeFile("\\outside.pwi", "kept");
    fs::create_symlink(host("\\outside.pwi"), host("\\toFile"));
    QVERIFY(!Storage::moveToTrash("\\"));
    QVERIFY(!Storage::moveToTrash("\\..\\registry.db"));
    QCOMPARE(Storage::lastError(), EINVAL);
    QVERIFY(!Storage::moveToTrash("\\missing.pwi"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(hostNames(device_->trash() / "info").isEmpty());
    // A link is trashed as the link; what it points at stays.
    QVERIFY(Storage::moveToTrash("\\toFile"));
    QVERIFY(fs::is_symlink(device_->trash() / "files" / "toFile"));
    QCOMPARE(device_->readFile("\\outside.pwi"), QByteArray("kept"));
}

void StorageTest::moveToTrashOnAnotherFileSystemUsesItsTopFolder() {
    // A device on the memory file system at /dev/shm, the home trash elsewhere.
    struct stat shm {
    }, tmp{};
    const fs::path top = "/dev/shm";
    if (::stat(top.c_str(), &shm) != 0 || ::stat(device_->folder().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || ::access(top.c_str(), W_OK) != 0)
        QSKIP("no writable second file system at /dev/shm");
    const fs::path ownTrash = top / (".Trash-" + std::to_string(::getuid()));
    const bool hadTrash = fs::exists(ownTrash);
    QTemporaryDir shmDevice(QStringLiteral("/dev/shm/quillery-trash-XXXXXX"));
    QVERIFY(shmDevice.isValid());
    QVERIFY(pf::Device::open(shmDevice.path().toStdString()));
    std::ofstream(pf::Device::storageRoot() / "My Documents" / "n.pwi") << "note";
    const bool trashed = Storage::moveToTrash("\\My Documents\\n.pwi");
    const fs::path files = ownTrash / "files";
    const QStringList names = hostNames(files);
    const QByteArray info = readHost(ownTrash / "info" / "n.pwi.trashinfo");
    std::error_code ec;
    if (hadTrash) {
        fs::remove(files / "n.pwi", ec);
        fs::remove(ownTrash / "info" / "n.pwi.trashinfo", ec);
    } else {
        fs::remove_all(ownTrash, ec);
    }
    QVERIFY(pf::Device::open(device_->folder()));
    QVERIFY(trashed);
    QVERIFY(names.contains("n.pwi"));
    // Relative to the top folder of that file system.
    const std::string relative =
        (fs::path(shmDevice.path().toStdString()) / "Storage" / "My Documents" / "n.pwi")
            .lexically_relative(top)
            .string();
    QVERIFY2(
        info.contains("\nPath=" + QByteArray::fromStdString(relative).replace(" ", "%20") + "\n"),
        info.constData());
}

QTEST_GUILESS_MAIN(StorageTest)
#include "storage_test.moc"
