/*
 * Runs pf::Storage, its readers and atomic writers, the remembered listing order and the leftover
 * sweep against a real folder tree on the host. A test sets up entries through a fresh TempDevice
 * or std::filesystem, calls Storage with backslash paths, then checks both the answer and what
 * lies on the host, so a wrong report and a wrong action both show. Storage::lastError() is shared
 * between calls, so it is compared directly after the call it belongs to. Slots with a _data
 * partner run once per row. Tests that need a mount, a second file system or a read-only folder
 * skip where the machine does not allow it.
 */
#include "platform/device/Device.hpp"
#include "platform/storage/LeftoverSweep.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "tests/support/Mount.hpp"
#include "tests/support/ReadOnlyFolder.hpp"
#include "tests/support/TempDevice.hpp"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

using pf::Storage;
using testing_support::TempDevice;
namespace fs = std::filesystem;

namespace {

using Kinds = QMap<QString, Storage::Kind>;

// The map drops the listing's order and keeps one kind per name, so comparing two of these says
// nothing about order or duplicates. A test that cares about either looks at the vector itself.
Kinds kindsOf(const std::vector<Storage::Entry>& entries) {
    Kinds kinds;
    for (const Storage::Entry& entry : entries)
        kinds.insert(entry.name, entry.kind);
    return kinds;
}

// A failed listing gives no names, just as an empty folder does. The sort is QString's plain one
// by code unit, not Storage's natural order, so "My Documents" comes before "a.pwi" because 'M' is
// below 'a'.
QStringList namesIn(const QString& folder) {
    QStringList names;
    for (const Storage::Entry& entry :
         Storage::list(folder).value_or(std::vector<Storage::Entry>{}))
        names << entry.name;
    names.sort();
    return names;
}

// The chain stops at the first failure, so a writer whose write failed is destroyed without a
// commit and the old content stays. Use this only where the three steps need not be told apart.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    std::optional<pf::AtomicFile> file = Storage::createForWriting(path);
    return file && file->write(bytes) && file->commit();
}

// Failures come back as marker texts instead of an empty array, so a comparison with an empty
// file's content cannot pass by mistake.
QByteArray readWhole(const QString& path) {
    std::optional<pf::FileReader> reader = Storage::openForReading(path);
    if (!reader)
        return "<unreadable>";
    QByteArray bytes;
    char buffer[7]; // small on purpose: several reads per file
    // Declared outside the loop because its last value tells how the loop ended: 0 at the end of
    // the file, negative on an error. After an error the bytes gathered so far are dropped for the
    // marker.
    qint64 got;
    while ((got = reader->read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return got < 0 ? "<read failed>" : bytes;
}

} // namespace

// Qt Test calls the private slots by name: init() and cleanup() go round each test and each data
// row, and a slot ending in _data fills the table for the slot it is named after. A new test must
// therefore be declared under the slots to run at all.
class StorageTest : public QObject {
    Q_OBJECT

private slots:
    // emplace() builds the new device in place. If the check fails, Qt Test does not go on to the
    // test body, so the bodies may use device_ without testing it.
    void init() { QVERIFY(device_.emplace().isValid()); }
    // Destroys the device at once, not when the next test replaces it, so no test sees what
    // another left.
    void cleanup() { device_.reset(); }

    void pathValidation_data();
    void pathValidation();
    void refusedPathTouchesNothing();
    void linksAreFollowedForListingReadingAndWriting();
    void writingThroughALinkKeepsTheLink();

    void listReportsKindsFollowingLinks();
    void listGivesNaturalOrder();
    void listLeavesOutNamesNoDevicePathCanHold();
    void listFailures();
    void namesFromOtherMachinesAreOpenedAndSavedButNeverMade();
    void listInsideAnOpenFolderListsAsThePathDoes();
    void aFolderLargerThanOneReadIsListedWhole();
    void listInsideKnowsAFolderOfItsOwnByItsListing_data();
    void listInsideKnowsAFolderOfItsOwnByItsListing();
    void aListingWithItsLastOrderIsTheSortedListing_data();
    void aListingWithItsLastOrderIsTheSortedListing();
    void aLastOrderCountsOnlyTheSameNamesInTheSameOrder();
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
    void commitIfUnchangedLooksLastBeforeTheRename();
    void writeRefusesConflictingPaths();

    void moveFileAndFolder();
    void moveRefusesExistingTarget_data();
    void moveRefusesExistingTarget();
    void moveFailures();
    void moveAcrossDevices();
    void moveAcrossThatCannotCopyRemovesNothing();
    void moveAcrossThatCannotRemoveLeavesBoth();
    void copyFile();
    void copyRefusesExistingTarget_data();
    void copyRefusesExistingTarget();

    void removeFile();
    void removeTreeDeletesEverything();
    void removeTreeLeavesLinkTargetsAlone();
    void removeTreeRefusals();
    void deletingOrMovingALinkLeavesItsTarget();
    void leftoverTemporariesOlderThanTheStartGo();

    void moveToTrashKeepsEntriesRestorable();
    void moveToTrashRefusals();
    void moveToTrashOnAnotherFileSystemUsesItsTopFolder();

private:
    // Needs a device in device_, which holds between init() and cleanup(). It gives the host path
    // of a device path, for setting up or checking things without going through Storage.
    fs::path host(const QString& path) const { return device_->host(path); }
    // Optional so that its lifetime follows a single test rather than the test object, which lives
    // for the whole run.
    std::optional<TempDevice> device_;
};

// "valid" is the rule for paths that may be used, "portable" the stricter one for names that may
// be made. pathValidation() compares "portable" only for paths of one component below the root; in
// the other rows it is merely filled in.
void StorageTest::pathValidation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    // Names from other machines may hold what the handheld refused; names made here may not.
    QTest::addColumn<bool>("portable");
    QTest::newRow("root") << "\\" << true << true;
    QTest::newRow("nested note") << "\\My Documents\\Work\\Plan.pwi" << true << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("\\Été\\Заметки 日本.pwi") << true << true;
    QTest::newRow("surrogate pair") << QString::fromUtf8("\\a\\😀.pwi") << true << true;
    // Only the exact names "." and ".." are special. "..." and ".pwi" are ordinary names, so a
    // check for a leading dot would refuse too much.
    QTest::newRow("dots in a name") << "\\...\\.pwi" << true << true;
    QTest::newRow("spaces") << "\\ a \\ b" << true << true;
    QTest::newRow("255 bytes") << "\\" + QString(255, 'x') << true << true;
    // The limit counts UTF-8 bytes of one component, not characters. U+65E5 takes 3 bytes, so 85
    // of them make 255 and pass, while the 86 in the last row make 258 and fail although they are
    // far fewer than 255 characters.
    QTest::newRow("255 bytes of CJK") << "\\" + QString(85, QChar(0x65E5)) << true << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("relative") << "My Documents" << false << false;
    QTest::newRow("parent") << "\\..\\x" << false << false;
    QTest::newRow("parent at end") << "\\a\\.." << false << false;
    QTest::newRow("current") << "\\a\\.\\b" << false << false;
    QTest::newRow("empty component") << "\\a\\\\b" << false << false;
    // Two backslashes after each other leave an empty component, which is refused at the root as
    // it is deeper in a path.
    QTest::newRow("double root") << "\\\\" << false << false;
    QTest::newRow("trailing backslash") << "\\a\\" << false << false;
    QTest::newRow("colon") << "\\a:b" << true << false;
    // Unlike the colon, a slash is refused even for names from elsewhere: the host reads it as a
    // separator, so one device component would become two host components.
    QTest::newRow("slash") << "\\a/b" << false << false;
    QTest::newRow("star") << "\\a*" << true << false;
    QTest::newRow("question") << "\\a?" << true << false;
    QTest::newRow("quote") << "\\a\"b" << true << false;
    QTest::newRow("less") << "\\a<b" << true << false;
    QTest::newRow("greater") << "\\a>b" << true << false;
    QTest::newRow("pipe") << "\\a|b" << true << false;
    QTest::newRow("tab") << "\\a\tb" << true << false;
    QTest::newRow("control 0x1f") << "\\a" + QString(QChar(0x1f)) << true << false;
    // Built from a QChar because a NUL inside a literal would end the string there. On the host a
    // NUL ends the path, so "\a" followed by NUL and "b" would otherwise name "a".
    QTest::newRow("NUL") << "\\a" + QString(QChar(0)) + "b" << false << false;
    // U+1F600, used in the "surrogate pair" row, is D83D followed by DE00 in UTF-16. This row and
    // the next take one half each, which has no UTF-8 form and so cannot name a host file.
    QTest::newRow("lone high surrogate") << "\\a" + QString(QChar(0xD83D)) << false << false;
    QTest::newRow("lone low surrogate") << "\\" + QString(QChar(0xDE00)) + "a" << false << false;
    QTest::newRow("256 bytes") << "\\" + QString(256, 'x') << false << false;
    QTest::newRow("258 bytes of CJK") << "\\" + QString(86, QChar(0x65E5)) << false << false;
}

// isValidPath() and hostPath() have to agree on each row, since a caller may use either to learn
// whether a path is acceptable.
void StorageTest::pathValidation() {
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(bool, portable);
    QCOMPARE(Storage::isValidPath(path), valid);
    QCOMPARE(Storage::hostPath(path).has_value(), valid);
    // Picks the rows that hold exactly one component, whose text after the backslash is a bare
    // name. For "\a:b" that is "a:b": a host name, but not a name that may be made. The root has
    // size 1 and is left out, as it has no name to test.
    if (path.size() > 1 && path.startsWith('\\') && path.count('\\') == 1) {
        QCOMPARE(Storage::isHostName(path.mid(1)), valid);
        QCOMPARE(Storage::isValidName(path.mid(1)), portable);
    }
}

void StorageTest::refusedPathTouchesNothing() {
    device_->writeFile("\\a.pwi", "old");
    // The storage root is the "Storage" folder inside the device folder, so a ".." that was let
    // through would land here, right beside it.
    const fs::path outside = device_->folder() / "escape";
    QVERIFY(!Storage::createFolder("\\..\\escape"));
    QCOMPARE(Storage::lastError(), EINVAL);
    QVERIFY(!Storage::createForWriting("\\..\\escape.pwi"));
    QVERIFY(!Storage::move("\\a.pwi", "\\..\\escape"));
    QVERIFY(!Storage::copyFile("\\a.pwi", "\\..\\escape"));
    // The same path without the trailing backslash names a file that does exist, so the refusal
    // can only come from the path's form.
    QVERIFY(!Storage::exists("\\a.pwi\\"));
    QVERIFY(!fs::exists(outside));
    QVERIFY(!fs::exists(device_->folder() / "escape.pwi"));
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("old"));
    QCOMPARE(*Storage::hostPath("\\My Documents\\a.pwi"),
             device_->folder() / "Storage" / "My Documents" / "a.pwi");
}

void StorageTest::linksAreFollowedForListingReadingAndWriting() {
    // A folder of one's own linked into the storage works as any folder of it.
    const fs::path outside = device_->folder() / "outside";
    // The stream on the next line stands in braces so that it is closed, and its text written out,
    // before Storage reads the file.
    fs::create_directories(outside);
    { std::ofstream(outside / "mine.pwi") << "mine"; }
    fs::create_directory_symlink(outside, host("\\out"));

    QVERIFY(Storage::isFolder("\\out"));
    QCOMPARE(namesIn("\\out"), QStringList{"mine.pwi"});
    QCOMPARE(readWhole("\\out\\mine.pwi"), QByteArray("mine"));
    QVERIFY(writeWhole("\\out\\new.pwi", "new"));
    QVERIFY(Storage::createFolder("\\out\\sub"));
    QVERIFY(Storage::copyFile("\\out\\mine.pwi", "\\copy.pwi"));
    QCOMPARE(device_->readFile("\\copy.pwi"), QByteArray("mine"));
    // Looks at the linked folder by its own host path, which shows that the entries were made in
    // the link's target and that the link was not replaced by a folder.
    QVERIFY(fs::is_regular_file(outside / "new.pwi"));
    QVERIFY(fs::is_directory(outside / "sub"));
    // Typed names still cannot climb out through the link.
    QVERIFY(!Storage::exists("\\out\\..\\..\\outside"));
    // EINVAL, not ENOENT: the path is refused for its form, whatever the host would find by
    // following it.
    QCOMPARE(Storage::lastError(), EINVAL);
}

void StorageTest::writingThroughALinkKeepsTheLink() {
    device_->writeFile("\\real\\a.pwi", "old");
    // A relative link text is resolved from the folder the link lies in, here the storage root. A
    // writer that took it from the working directory would miss the target.
    fs::create_symlink("real/a.pwi", host("\\relative.pwi"));
    fs::create_symlink(host("\\relative.pwi"), host("\\chain.pwi")); // a link to a link
    fs::create_symlink("real", host("\\folder.pwi"));
    // This link and the next point at each other, so resolving either never reaches a file.
    fs::create_symlink("chain2.pwi", host("\\chain1.pwi"));
    fs::create_symlink("chain1.pwi", host("\\chain2.pwi"));

    // An atomic write ends in a rename, and a rename onto the link's own path would replace the
    // link with a plain file. The writer must therefore find the final target first and replace
    // that; with chain.pwi it has two links to go through.
    QVERIFY(writeWhole("\\relative.pwi", "one"));
    QCOMPARE(device_->readFile("\\real\\a.pwi"), QByteArray("one"));
    QVERIFY(writeWhole("\\chain.pwi", "two"));
    QCOMPARE(device_->readFile("\\real\\a.pwi"), QByteArray("two"));
    QVERIFY(fs::is_symlink(host("\\relative.pwi")));
    QVERIFY(fs::is_symlink(host("\\chain.pwi")));
    QCOMPARE(namesIn("\\real"), QStringList{"a.pwi"}); // no temporary file left

    // The link leads to a folder, so the error is the one a folder itself gives. The link's name
    // ending in ".pwi" does not matter.
    QVERIFY(!Storage::createForWriting("\\folder.pwi"));
    QCOMPARE(Storage::lastError(), EISDIR);
    QVERIFY(!Storage::createForWriting("\\chain1.pwi"));
    QCOMPARE(Storage::lastError(), ELOOP);
}

// Sets up one entry for each way a kind can come out: plain file and folder, links to both, two
// links in a cycle, a link to nothing, a FIFO, and a temporary file that must not be listed.
void StorageTest::listReportsKindsFollowingLinks() {
    device_->writeFile("\\f\\a.pwi", "x");
    device_->makeFolder("\\f\\sub");
    device_->makeFolder(QString::fromUtf8("\\f\\Été"));
    fs::create_directory_symlink(host("\\f\\sub"), host("\\f\\toFolder"));
    fs::create_symlink(host("\\f\\a.pwi"), host("\\f\\toFile"));
    fs::create_symlink("cycle2", host("\\f\\cycle1"));
    fs::create_symlink("cycle1", host("\\f\\cycle2"));
    fs::create_symlink("nowhere", host("\\f\\dangling"));
    QVERIFY(::mkfifo(host("\\f\\fifo").c_str(), 0600) == 0);
    device_->writeFile("\\f\\.quillery-0123456789abcdef.tmp", "half a save");

    Storage::FileId listed;
    const auto entries = Storage::list("\\f", &listed);
    QVERIFY(entries);
    QCOMPARE(Storage::lastError(), 0);
    // A link takes the kind of what it leads to. Where following it fails, as with the cycle and
    // the dangling link, the entry is still listed but as Other, so it can be shown and removed.
    const Kinds expected{{"a.pwi", Storage::Kind::File},
                         {"sub", Storage::Kind::Folder},
                         {QString::fromUtf8("Été"), Storage::Kind::Folder},
                         {"toFolder", Storage::Kind::Folder},
                         {"toFile", Storage::Kind::File},
                         {"cycle1", Storage::Kind::Other},
                         {"cycle2", Storage::Kind::Other},
                         {"dangling", Storage::Kind::Other},
                         {"fifo", Storage::Kind::Other}};
    QCOMPARE(kindsOf(*entries), expected); // no "." or "..", no temporary file
    // The map above would hide an entry listed twice, so the count is checked too: ten entries
    // were made and the temporary file is left out, which leaves nine.
    QCOMPARE(entries->size(), std::size_t(9));
    // The link flag is separate from the kind: "toFolder" is a Folder and a link at once. The
    // names were chosen so that their beginnings tell which entries were made as links.
    for (const Storage::Entry& entry : *entries)
        QCOMPARE(entry.link, entry.name.startsWith("to") || entry.name.startsWith("cycle") ||
                                 entry.name == "dangling");

    // A filter sees each entry's kind with links followed, and its host name in UTF-8.
    const auto foldersAndNotes = [](std::string_view name, Storage::Kind kind) {
        return kind == Storage::Kind::Folder || name.ends_with(".pwi");
    };
    Storage::FileId filtered;
    const auto kept = Storage::list("\\f", &filtered, nullptr, foldersAndNotes);
    QVERIFY(kept);
    // "toFile" leads to a.pwi and has kind File, yet it is left out: the filter is given the
    // link's own name, which does not end in ".pwi". "toFolder" stays because its followed kind is
    // Folder.
    QCOMPARE(kindsOf(*kept), (Kinds{{"a.pwi", Storage::Kind::File},
                                    {"sub", Storage::Kind::Folder},
                                    {QString::fromUtf8("Été"), Storage::Kind::Folder},
                                    {"toFolder", Storage::Kind::Folder}}));
    // The id belongs to the folder that was listed, so leaving entries out must not change it.
    QCOMPARE(filtered, listed);

    struct stat st {};
    QCOMPARE(::stat(host("\\f").c_str(), &st), 0);
    // The id is the pair of device and inode number that stat() reports.
    QCOMPARE(listed, (Storage::FileId{st.st_dev, st.st_ino}));
    Storage::FileId throughLink;
    // Listing through a link gives the id of the target folder, not of the link, so a folder
    // reached by two paths can be recognised as the same one.
    QVERIFY(Storage::list("\\f\\toFolder", &throughLink));
    QCOMPARE(::stat(host("\\f\\sub").c_str(), &st), 0);
    QCOMPARE(throughLink, (Storage::FileId{st.st_dev, st.st_ino}));

    // "My Documents" was not made by this test; a fresh device already has it, and several checks
    // of the root below count on that.
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "f"}));
}

// Some places in the expected order, by character code: "File!" follows all the "File " names
// because '!' is 0x21 and the space 0x20. "x." (0x2E) comes before "x9y", then "x10y" since 10 is
// more than 9, then "x;" (0x3B). "[x" stands before "a" and "{x" after "Zeta". "élan" precedes
// "Émile" because the first letters fold together and 'l' is below 'm'.
void StorageTest::listGivesNaturalOrder() {
    // Case does not count, numbers count by value, and the order is total and repeatable.
    // A number sorts against a sign as its digits would; the signs beside the ASCII letters
    // keep their places; letters past ASCII fold too.
    const QStringList expected{"[x",          "a",          "B",        "c.pwi",     "File 1.pwi",
                               "file 01.pwi", "File 2.pwi", "File 9",   "File 10",   "file 10a",
                               "File!",       "Folder",     "Folder 2", "Folder 10", "x.",
                               "x9y",         "x10y",       "x;",       "Zeta",      "{x",
                               "élan",        "Émile"};
    device_->makeFolder("\\o");
    for (auto it = expected.rbegin(); it != expected.rend(); ++it) // creation order is reversed
        device_->writeFile("\\o\\" + *it);
    const std::optional<std::vector<Storage::Entry>> entries = Storage::list("\\o");
    QVERIFY(entries);
    QStringList listed;
    // Collected by hand because namesIn() would sort the names again and hide the order under
    // test.
    for (const Storage::Entry& entry : *entries)
        listed << entry.name;
    QCOMPARE(listed, expected);
}

void StorageTest::listLeavesOutNamesNoDevicePathCanHold() {
    // Host names that no device path could name again would give the tree dead items.
    device_->makeFolder("\\f");
    // The names are byte strings given straight to the host, since a QString could not carry the
    // byte 0xFF. The last one holds the two UTF-8 bytes of é and must be kept: a byte above 0x7F
    // is no reason to leave a name out, only a wrong sequence is.
    for (const char* name :
         {"a:b", "a\\b.pwi", "bad\xff.pwi", "tab\tname", "ok.pwi", "a longer name\\b.pwi",
          "a longer name \xff.pwi", "a longer name \xc3\xa9.pwi"})
        std::ofstream(host("\\f") / name) << "x";
    // Kept: names the handheld refused, which other machines give. Left out: a backslash,
    // which a device path reads as a separator, and a name that is not UTF-8.
    QCOMPARE(namesIn("\\f"),
             (QStringList{"a longer name \u00e9.pwi", "a:b", "ok.pwi", "tab\tname"}));
    fs::remove_all(host("\\f")); // QTemporaryDir cannot remove a name that is not UTF-8
}

// Whether a name with a colon is accepted depends on what the call does with it: an existing entry
// may be opened, saved over or moved away, but no call may bring such a name into being.
void StorageTest::namesFromOtherMachinesAreOpenedAndSavedButNeverMade() {
    const QString meeting = "\\My Documents\\Meeting 10:30.pwi";
    std::ofstream(host("\\My Documents") / "Meeting 10:30.pwi") << "agenda";
    QVERIFY(Storage::exists(meeting));
    // This reader is still open while the file is saved below, so replacing a note must work while
    // someone reads it.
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
    // Only the target of a move has to be portable, which lets a note be renamed away from a name
    // that could not be made here.
    QVERIFY(Storage::move(meeting, "\\My Documents\\Meeting.pwi"));
    // Also shows that none of the refused calls left an entry under its target name.
    QCOMPARE(namesIn("\\My Documents"), QStringList{"Meeting.pwi"});
}

// A failed listing is an empty optional and an empty folder an engaged one with no entries;
// callers have to tell the two apart.
void StorageTest::listFailures() {
    device_->writeFile("\\a.pwi");
    QVERIFY(!Storage::list("\\missing"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!Storage::list("\\a.pwi"));
    QCOMPARE(Storage::lastError(), ENOTDIR);
    const auto empty = Storage::list("\\My Documents");
    QVERIFY(empty && empty->empty());
}

void StorageTest::listInsideAnOpenFolderListsAsThePathDoes() {
    device_->writeFile("\\f\\sub\\a.pwi");
    device_->writeFile("\\f\\sub\\deeper\\b.pwi");
    fs::create_directory_symlink(host("\\f\\sub"), host("\\f\\toSub"));
    fs::create_directory_symlink(host("\\f\\sub"), host("\\f\\Made at 10:30"));
    fs::create_directory_symlink(host("\\f\\sub"), host(QString::fromUtf8("\\f\\Über")));
    device_->writeFile("\\f\\note.pwi");
    // Both are filled by the listings: f holds "\f" open for the whole test, sub is given the
    // folder listed last and takes a new one in each round.
    pf::UniqueFd f, sub;
    const auto inF = Storage::list("\\f", nullptr, &f);
    QVERIFY(inF);
    QVERIFY(f.isValid());
    // Returns the entry as the listing gave it, along with whatever else it holds besides the
    // name. A name that is not listed gets a made-up entry of kind Folder, so that the call has to
    // find out for itself that nothing is there.
    const auto entryOf = [&](const QString& name) {
        const auto at = std::find_if(inF->begin(), inF->end(), [&](const Storage::Entry& entry) {
            return entry.name == name;
        });
        return at == inF->end() ? Storage::Entry{name, Storage::Kind::Folder} : *at;
    };
    // A link is followed; a name made on another machine is listed as its path is.
    for (const QString& name : {QStringLiteral("sub"), QStringLiteral("toSub"),
                                QStringLiteral("Made at 10:30"), QString::fromUtf8("Über")}) {
        Storage::FileId byPath, inside;
        const auto expected = Storage::list("\\f\\" + name, &byPath);
        const auto listed = Storage::listInside(f, entryOf(name), &inside, &sub);
        QVERIFY(expected && listed);
        QCOMPARE(kindsOf(*listed), kindsOf(*expected));
        // Each of the four names leads to the same folder, so the listing inside has to report the
        // id of the folder reached, not of the link.
        QCOMPARE(inside, byPath);
        // The folder it holds open lists its own folders in turn.
        const auto deeper =
            Storage::listInside(sub, Storage::Entry{"deeper", Storage::Kind::Folder});
        // The entry here is made by hand from a name and a kind, without an id from a listing, and
        // must still be enough to open the folder.
        QVERIFY(deeper);
        QCOMPARE(kindsOf(*deeper), (Kinds{{"b.pwi", Storage::Kind::File}}));
    }
    QVERIFY(!Storage::listInside(f, entryOf("missing")));
    QCOMPARE(Storage::lastError(), ENOENT);
    // The entry is found in the listing as a File, and asking for its content gives the same error
    // as listing its path does.
    QVERIFY(!Storage::listInside(f, entryOf("note.pwi")));
    QCOMPARE(Storage::lastError(), ENOTDIR);
    // Names that would leave the open folder, step over more than one component or name nothing.
    // They are refused before they can be taken relative to the descriptor, whatever kind the
    // entry claims.
    for (const QString refused : {"..", "a\\b", "", "a/b"}) {
        QVERIFY(!Storage::listInside(f, Storage::Entry{refused, Storage::Kind::Folder}));
        QCOMPARE(Storage::lastError(), EINVAL);
    }
}

void StorageTest::aFolderLargerThanOneReadIsListedWhole() {
    // A listing reads a folder in pieces of 32 KB; only the last piece may end it, at the top
    // and inside a folder held open alike.
    constexpr int count = 1500; // about 100 KB of entries
    const fs::path folder = host("\\big\\in");
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder /
                      ("a note with a rather long name to fill " + std::to_string(i) + ".pwi"));
    // Keeps "\big" open so that its one entry, "in", can be listed both by path and from the
    // descriptor.
    pf::UniqueFd big;
    const auto top = Storage::list("\\big", nullptr, &big);
    QVERIFY(top && top->size() == 1);
    Storage::FileId id;
    const auto byPath = Storage::list("\\big\\in", &id);
    const auto inside = Storage::listInside(big, top->front());
    QVERIFY(byPath && inside);
    QCOMPARE(byPath->size(), std::size_t(count));
    QCOMPARE(inside->size(), std::size_t(count));
    // 1499 is last because numbers sort by value; sorted as text, the name with 999 would be.
    // Checking the last name shows that the entries of all pieces were sorted together.
    QCOMPARE(inside->back().name,
             QStringLiteral("a note with a rather long name to fill 1499.pwi"));
}

void StorageTest::listInsideKnowsAFolderOfItsOwnByItsListing_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << "";
    QTest::newRow("a mount put on it") << "mount";
    QTest::newRow("replaced by a link") << "link";
}

// Lists "\f" first, then changes what lies at "\f\sub", then lists inside with the entry from
// before the change. The old entry's id is then right only in the unchanged row.
void StorageTest::listInsideKnowsAFolderOfItsOwnByItsListing() {
    // A listing gives the id of a folder of its own and none of a link; listing inside takes
    // that id only while the entry is still that folder, else it reads what is there now.
    QFETCH(QString, change);
    device_->writeFile("\\f\\sub\\a.pwi");
    device_->writeFile("\\other\\b.pwi");
    fs::create_directory_symlink(host("\\other"), host("\\f\\link"));
    pf::UniqueFd f;
    Storage::FileId fId;
    const auto inF = Storage::list("\\f", &fId, &f);
    QVERIFY(inF && inF->size() == 2);
    // References into the listing, which must stay alive and unchanged as long as they are used.
    // The indexes follow from the natural order, "link" before "sub".
    const Storage::Entry& link = (*inF)[0];
    const Storage::Entry& sub = (*inF)[1];
    QCOMPARE(sub.name, QStringLiteral("sub"));
    // A link gets the empty id, so no caller can take the link's own inode for the folder it leads
    // to.
    QCOMPARE(link.id, Storage::FileId{});
    struct statfs fs {};
    QCOMPARE(::statfs(host("\\f").c_str(), &fs), 0);
    if (fs.f_type != EXT4_SUPER_MAGIC && fs.f_type != TMPFS_MAGIC && fs.f_type != XFS_SUPER_MAGIC)
        QSKIP("the device lies on a file system whose listings are not taken for ids");
    // An entry's id must be the one a direct look at the path gives, as the listing inside later
    // relies on the two being the same folder.
    QCOMPARE(sub.id, Storage::stamp("\\f\\sub")->id);
    QCOMPARE(sub.id.device, fId.device);

    // Declared at this level so that the mount lasts until the test ends. Inside the branch it
    // would be gone before the listing below.
    std::optional<testing_support::Mount> mounted;
    if (change == "mount") {
        // The bind makes "\f\sub" show the content of "\other" while the entry below the mount
        // point stays as it was, so the folder's own listing gives no hint of the change.
        mounted.emplace(testing_support::Mount::bind(host("\\other"), host("\\f\\sub")));
        if (!mounted->isActive())
            QSKIP("no right to mount here");
    } else if (change == "link") {
        fs::remove_all(host("\\f\\sub"));
        fs::create_directory_symlink(host("\\other"), host("\\f\\sub"));
    }
    Storage::FileId listed;
    const auto inside = Storage::listInside(f, sub, &listed);
    QVERIFY(inside);
    // Both changes lead to "\other", so b.pwi is expected after either and a.pwi only if nothing
    // changed.
    const Kinds expected{{change.isEmpty() ? "a.pwi" : "b.pwi", Storage::Kind::File}};
    QCOMPARE(kindsOf(*inside), expected);
    // The reported id must go with the content: the entry's own id if the folder is still there,
    // that of "\other" after a mount or a link.
    QCOMPARE(listed, change.isEmpty() ? sub.id : Storage::stamp("\\other")->id);
}

void StorageTest::aListingWithItsLastOrderIsTheSortedListing_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << "";
    // n2.pwi becomes a2.pwi, so the number of names and their total length stay the same. A check
    // of those two alone would reuse an order that now puts the note in the wrong place.
    QTest::newRow("a name changed, as many and as long") << "rename";
    QTest::newRow("only the case of a name changed") << "case";
    QTest::newRow("made again in another order") << "remake";
    QTest::newRow("one gone, one added") << "swap";
    // The name does not change at all here, only the kind, so an order taken over from before must
    // not bring the old kind with it.
    QTest::newRow("a note replaced by a folder of its name") << "kind";
    QTest::newRow("an entry the filter leaves out added") << "filtered";
    QTest::newRow("a name that is not UTF-8 added") << "undecodable";
    QTest::newRow("emptied") << "empty";
}

void StorageTest::aListingWithItsLastOrderIsTheSortedListing() {
    // A listing that takes the order its last listing found gives what a listing without it
    // sorts, whatever changed in between; a listing of a folder held open alike.
    QFETCH(QString, change);
    const QStringList names{"b.pwi",
                            "Folder 10",
                            "folder 9",
                            "n1.pwi",
                            "n10.pwi",
                            "n2.pwi",
                            QString::fromUtf8("Über.pwi"),
                            "zz.pwi"};
    for (const QString& name : names)
        device_->writeFile("\\f\\" + name);
    // Leaves some names out, so the order that is remembered has to fit the entries that are kept,
    // not everything the folder holds.
    const auto foldersAndNotes = [](std::string_view name, Storage::Kind kind) {
        return kind == Storage::Kind::Folder || name.ends_with(".pwi");
    };
    // Adds a slash to folders so that comparing two lists of names also compares kinds: a note
    // zz.pwi that became a folder reads "zz.pwi/".
    const auto namesOf = [](const std::optional<std::vector<Storage::Entry>>& entries) {
        QStringList listed;
        for (const Storage::Entry& entry : entries.value_or(std::vector<Storage::Entry>{}))
            listed << entry.name + (entry.kind == Storage::Kind::Folder ? "/" : "");
        return listed;
    };
    // One order for the listing by path and one for the listing inside the open root, so that each
    // way has to make and reuse its own.
    pf::ListingOrder order, insideOrder;
    pf::UniqueFd root;
    // This listing is made once. In the "remake" and "empty" rows the folder "f" is later deleted
    // and made again, while its entry here is still the old one, so the listing inside also has to
    // cope with an outdated entry.
    const auto top = Storage::list("\\", nullptr, &root);
    QVERIFY(top && top->size() == 2); // "f" and "My Documents"
    // Compares a listing that is given an order with one that sorts afresh, first by path and then
    // from the open root. Both orders are kept between calls, so what a call tests depends on the
    // calls before it.
    const auto listTwice = [&] {
        QCOMPARE(namesOf(Storage::list("\\f", nullptr, nullptr, foldersAndNotes, {}, &order)),
                 namesOf(Storage::list("\\f", nullptr, nullptr, foldersAndNotes)));
        QCOMPARE(namesOf(Storage::listInside(root, (*top)[0], nullptr, nullptr, foldersAndNotes, {},
                                             &insideOrder)),
                 namesOf(Storage::list("\\f", nullptr, nullptr, foldersAndNotes)));
    };
    // The orders are still empty here, so this run only has them filled for the folder as it was
    // before the change.
    listTwice();
    const fs::path f = host("\\f");
    if (change == "rename") {
        fs::rename(f / "n2.pwi", f / "a2.pwi");
    } else if (change == "case") {
        fs::rename(f / "b.pwi", f / "B.pwi");
    } else if (change == "remake") {
        // Deletes the folder and makes the same names in reverse. The set of names is the same,
        // but the host may hand them out in another sequence, and positions remembered from before
        // would then point at other names.
        fs::remove_all(f);
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            device_->writeFile("\\f\\" + *it);
    } else if (change == "swap") {
        fs::remove(f / "n10.pwi");
        device_->writeFile("\f\n11.pwi");
    } else if (change == "kind") {
        fs::remove(f / "zz.pwi");
        fs::create_directory(f / "zz.pwi");
    } else if (change == "filtered") {
        device_->writeFile("\f\a.txt");
    } else if (change == "undecodable") {
        std::ofstream(f / "bad\xff.pwi") << "x";
    } else if (change == "empty") {
        fs::remove_all(f);
        fs::create_directory(f);
    }
    // Now the orders describe the folder before the change, and a listing that trusted them
    // blindly would differ from the freshly sorted one.
    listTwice();
    listTwice();       // the order just made
    fs::remove_all(f); // QTemporaryDir cannot remove a name that is not UTF-8
}

// The names are given as one run of bytes with a NUL after each, and the order as positions in
// that run: {1, 0} for "b", "a" means that the second name comes first.
void StorageTest::aLastOrderCountsOnlyTheSameNamesInTheSameOrder() {
    pf::ListingOrder order;
    // An order that was never assigned matches nothing, not even an empty run of names, so the
    // first listing of a folder always sorts.
    QVERIFY(!order.repeated(std::string_view("", 0)));
    const std::uint32_t sorted[] = {1, 0};
    // The length is given because the text holds NULs; taken from a plain pointer the view would
    // end after "b".
    order.assign(std::string_view("b\0a\0", 4), sorted);
    const auto repeated = order.repeated(std::string_view("b\0a\0", 4));
    QVERIFY(repeated);
    QVERIFY(std::ranges::equal(*repeated, sorted));
    // Near misses in turn: the same names in another sequence, the last NUL missing, the same four
    // bytes split into other names, and the right names with one more after them. Only equality of
    // the whole run counts.
    for (const std::string_view other :
         {std::string_view("a\0b\0", 4), std::string_view("b\0a", 3), std::string_view("ba\0\0", 4),
          std::string_view("b\0a\0c\0", 6)})
        QVERIFY(!order.repeated(other));
    // The copy has to carry both the names and the positions, so that it still recognises the run
    // by itself.
    const pf::ListingOrder copy = order; // the scan's table of folders is copied
    QVERIFY(copy.repeated(std::string_view("b\0a\0", 4)));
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
    // A dangling link exists, because the entry itself is there, but it is no folder, because that
    // question follows the link. A path that goes on below a note simply does not exist.
    for (const Case& c :
         {Case{"\\", true, true}, Case{"\\f", true, true}, Case{"\\f\\a.pwi", true, false},
          Case{"\\toFolder", true, true}, Case{"\\dangling", true, false},
          Case{"\\missing", false, false}, Case{"\\f\\a.pwi\\x", false, false}}) {
        // The path is given as the message because the cases share one line, and the line number
        // would not tell which of them failed.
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
    // A note of that name blocks a new folder as much as a folder would.
    QVERIFY(!Storage::createFolder("\\file"));
    QVERIFY(!Storage::createFolder("\\a\\b")); // only the last component is made
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(!device_->exists("\\a"));
    QVERIFY(!Storage::createFolder("\\"));
}

void StorageTest::readerReadsWholeRegularFiles() {
    // The length is given because of the NUL after the 20 characters: 20 + 1 + 4 = 25. Without it
    // the content would end before "tail", and a reader that stopped at a NUL would pass
    // unnoticed.
    const QByteArray content("0123456789abcdefghij\0tail", 25);
    device_->writeFile("\\a.pwi", content);
    device_->writeFile("\\empty.pwi");
    std::optional<pf::FileReader> reader = Storage::openForReading("\\a.pwi");
    QVERIFY(reader);
    QCOMPARE(reader->size(), std::optional<qint64>(25));
    // With the 7-byte buffer in readWhole(), 25 bytes take at least four reads, so this also
    // checks that each read goes on where the last one ended.
    QCOMPARE(readWhole("\\a.pwi"), content);
    QCOMPARE(readWhole("\\empty.pwi"), QByteArray());
    QCOMPARE(Storage::openForReading("\\empty.pwi")->size(), std::optional<qint64>(0));
}

void StorageTest::readerRefusesAnythingElse() {
    device_->writeFile("\\a.pwi", "x");
    fs::create_symlink("missing.pwi", host("\\link.pwi"));    // dangling
    QVERIFY(::mkfifo(host("\\fifo.pwi").c_str(), 0600) == 0); // must not block the open
    struct Case {
        const char* path;
        int error;
    };
    // A dangling link gives the same error as a missing file, since opening follows it. The root
    // has an error of its own, EBUSY, where other folders give EISDIR.
    for (const Case& c :
         {Case{"\\missing.pwi", ENOENT}, Case{"\\My Documents", EISDIR}, Case{"\\link.pwi", ENOENT},
          Case{"\\fifo.pwi", EINVAL}, Case{"\\", EBUSY}}) {
        QVERIFY2(!Storage::openForReading(c.path), c.path);
        QCOMPARE(Storage::lastError(), c.error);
    }
}

void StorageTest::writeCreatesWithNormalPermissions() {
    // With this mask a normal new file, 0666, ends as 0640. Temporary files are often made with
    // 0600, and the check below would show if that mode were left on the finished note.
    const mode_t previous = ::umask(027);
    // The result is kept and checked only after the mask is back: a failing QVERIFY returns at
    // once, and the mask belongs to the whole process and so to the tests that follow.
    const bool written = writeWhole("\\My Documents\\new.pwi", "content");
    ::umask(previous);
    QVERIFY(written);
    QCOMPARE(device_->readFile("\\My Documents\\new.pwi"), QByteArray("content"));
    struct stat st {};
    QCOMPARE(::stat(host("\\My Documents\\new.pwi").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(namesIn("\\My Documents"), QStringList{"new.pwi"}); // no temporary file left
}

// Two writes make "sh" and "ort" into "short", and the old text must stay readable until the
// commit. The old content is longer, so writing over it in place would leave its end behind.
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

// The mask 077 would cut a new file down to 0600, for instance from 0666. The rows with group or
// other bits thus pass only if the writer copies the mode from the old file instead of leaving it
// to the mask.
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

// Replacing a file by a rename needs write permission on the folder only, so the host would not
// stop it. The writer has to look at the note's own permissions to honour them, and does so before
// anything is written.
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
        // Moving out of the optional leaves it engaged with a moved-from writer, so two writers
        // are destroyed at the brace. Only one of them may clean up, and neither may commit.
        std::optional<pf::AtomicFile> moved = std::move(file); // the moved-from one is inert
    }
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("old"));
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
    {
        // The same for a note that did not exist before: without a commit, its name must never
        // appear.
        std::optional<pf::AtomicFile> fresh = Storage::createForWriting("\\b.pwi");
        QVERIFY(fresh && fresh->write("x"));
    }
    QVERIFY(!device_->exists("\\b.pwi"));
}

void StorageTest::failedWriteKeepsOldFile() {
    // A file size limit makes the write fail part-way, as a full disk would.
    device_->writeFile("\\a.pwi", "old");
    // Opened before the limit is set, so that the write is the step that fails and not the
    // opening.
    std::optional<pf::AtomicFile> file = Storage::createForWriting("\\a.pwi");
    QVERIFY(file);
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
    // the write to fail with EFBIG, which is the case to be tested.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 8192 bytes against a limit of 4096: the first half may still go through, so a writer has to
    // notice a short write as well as a failed one. The limit and the handler are put back before
    // the first check, which may return from the test.
    const bool wrote = file->write(QByteArray(8192, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!wrote);
    QCOMPARE(file->error(), EFBIG);
    // The limit is gone by now, so these calls could succeed on the host. The writer must stay
    // failed all the same and keep its first error, or a commit would put half a note in place of
    // the old one.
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
    // The result is ignored on purpose: the open temporary file may still take bytes after its
    // name is gone. What must fail is the commit, which needs the folder.
    file->write("new");
    QVERIFY(!file->commit());
    QCOMPARE(file->error(), ENOENT);
    QVERIFY(!device_->exists("\\f"));
}

// The look comes after the sync and the hook (another program's moment), right before the
// rename; a "no" leaves the target as it is and no temporary file behind.
void StorageTest::commitIfUnchangedLooksLastBeforeTheRename() {
    // The hook belongs to the class, not to one writer, and the one set below refers to locals of
    // the loop. The guard takes it away even when a failed check leaves the test early.
    const auto unhook = qScopeGuard([] { pf::AtomicFile::setBeforeReplacing({}); });
    for (const bool unchanged : {false, true}) {
        device_->writeFile("\\a.pwi", "old");
        std::optional<pf::AtomicFile> file = Storage::createForWriting("\\a.pwi");
        QVERIFY(file);
        QVERIFY(file->write("mine"));
        QStringList steps;
        // Plays another program that saves the same note at the last moment, after this writer has
        // written its own text.
        pf::AtomicFile::setBeforeReplacing([&](std::string_view target) {
            steps << QString::fromUtf8(target.data(), qsizetype(target.size()));
            device_->writeFile("\\a.pwi", "theirs");
        });
        QCOMPARE(file->commitIfUnchanged([&] {
            steps << QString::fromUtf8(device_->readFile("\\a.pwi"));
            return unchanged;
        }),
                 unchanged);
        // The hook notes the target's name and the look notes the content it finds. "theirs" in
        // second place proves that the look comes after the hook and sees what the other program
        // wrote.
        QCOMPARE(steps, (QStringList{"a.pwi", "theirs"}));
        QCOMPARE(file->error(), unchanged ? 0 : ECANCELED);
        // The answer of the look alone decides: with true the other program's text is overwritten,
        // although the file did change.
        QCOMPARE(device_->readFile("\\a.pwi"), unchanged ? QByteArray("mine") : "theirs");
        QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi"}));
    }
}

void StorageTest::writeRefusesConflictingPaths() {
    device_->writeFile("\\file.pwi", "old");
    device_->makeFolder("\\folder.pwi");
    fs::create_directory_symlink(host("\\folder.pwi"), host("\\link.pwi"));
    struct Case {
        const char* path;
        int error;
    };
    // A folder is no target for a note, whether named directly or through a link. A missing parent
    // gives ENOENT and a note used as a parent ENOTDIR, so a caller can tell what stands in the
    // way.
    for (const Case& c :
         {Case{"\\file.pwi\\x.pwi", ENOTDIR}, Case{"\\missing\\x.pwi", ENOENT},
          Case{"\\folder.pwi", EISDIR}, Case{"\\link.pwi", EISDIR}, Case{"\\", EBUSY}}) {
        QVERIFY2(!Storage::createForWriting(c.path), c.path);
        QCOMPARE(Storage::lastError(), c.error);
    }
    QCOMPARE(device_->readFile("\\file.pwi"), QByteArray("old"));
    QVERIFY(fs::is_symlink(host("\\link.pwi")));
}

// The target is the full new path, not the folder to move into. The second move takes along the
// note that the first one put into "\f", which shows that the folder goes with its current
// content.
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
    // A plain rename on the host would accept this row and silently replace the empty folder, as
    // it would replace a file with a file. The refusal has to be asked for explicitly.
    QTest::newRow("folder onto empty folder") << "\\f"
                                              << "\\empty";
    QTest::newRow("folder onto file") << "\\f"
                                      << "\\b.pwi";
    QTest::newRow("file onto itself") << "\\a.pwi"
                                      << "\\a.pwi";
    // A check that follows links would find nothing at this name and go ahead, losing the link.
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

    // The error is the same in each row, also for a note moved onto itself, which a plain rename
    // reports as a success without doing anything.
    QVERIFY(!Storage::move(source, target));
    QCOMPARE(Storage::lastError(), EEXIST);
    QCOMPARE(device_->readFile("\\a.pwi"), QByteArray("a"));
    QCOMPARE(device_->readFile("\\b.pwi"), QByteArray("b"));
    QCOMPARE(device_->readFile("\\f\\in.pwi"), QByteArray("in"));
    QVERIFY(Storage::list("\\empty")->empty());
    QVERIFY(fs::is_symlink(host("\\dangling")));
}

// Every entry on the host in `folder`, temporary files too.
QStringList hostNamesIn(const fs::path& folder) {
    // Reads the host folder directly, because Storage::list() leaves temporary files out and a
    // leftover would go unseen. A folder that cannot be read throws here, so this is for folders
    // known to exist.
    QStringList names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

// A tmpfs of `size` of the test's own, which the storage reaches through the link `link`.
struct LinkedFileSystem {
    // Without the right to mount, no link is made and the object is of no use, so a test has to
    // ask mounted.isActive() before anything else.
    LinkedFileSystem(const fs::path& link, const std::string& size)
        : mounted(testing_support::Mount::tmpfs(folder.path().toStdString(), size)) {
        if (mounted.isActive())
            fs::create_directory_symlink(folder.path().toStdString(), link);
    }
    QStringList hostNames() const { return hostNamesIn(folder.path().toStdString()); }
    // Must stay declared before the mount. Members are built in this order, and the mount needs
    // the folder's path; they are destroyed in reverse, so the file system is gone from the folder
    // before the folder is deleted.
    QTemporaryDir folder;
    testing_support::Mount mounted;
};

void StorageTest::moveAcrossDevices() {
    const LinkedFileSystem other(host("\\Elsewhere"), "1m");
    if (!other.mounted.isActive())
        QSKIP("no right to mount a file system of the test's own");
    // The pattern repeats only after 251 bytes, a prime, so a block of a power of two in size that
    // was left out or put in the wrong place would not match.
    QByteArray bytes(200 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    device_->writeFile("\\a.pwi", bytes);
    fs::permissions(host("\\a.pwi"), fs::perms(0640));
    // The first time is the last access, the second the last change. The odd nanoseconds are there
    // to show that a move carries the time over exactly and not rounded to a second.
    const struct timespec times[2] = {{1000000, 5}, {2000000, 7}};
    QCOMPARE(::utimensat(AT_FDCWD, host("\\a.pwi").c_str(), times, 0), 0);
    // The target does not exist, so the link can only be moved by reading its text; a move that
    // opened it would fail.
    fs::create_symlink("/nowhere/else.pwi", host("\\link.pwi"));
    device_->writeFile("\\f\\in.pwi", "in");
    device_->writeFile("\\b.pwi", "b");
    std::ofstream(other.folder.filePath("b.pwi").toStdString()) << "taken";

    QVERIFY(Storage::move("\\a.pwi", "\\Elsewhere\\a.pwi"));
    QVERIFY(!Storage::lastMoveLeftBoth());
    QVERIFY(!device_->exists("\\a.pwi"));
    QCOMPARE(readWhole("\\Elsewhere\\a.pwi"), bytes);
    struct stat st {};
    QCOMPARE(::stat(host("\\Elsewhere\\a.pwi").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(st.st_mtim.tv_sec, 2000000);
    QCOMPARE(st.st_mtim.tv_nsec, 7);

    // A link goes as the link, with the same text.
    QVERIFY(Storage::move("\\link.pwi", "\\Elsewhere\\link.pwi"));
    // Both checks are needed: exists() follows links and would call a dangling link absent while
    // it is still there, and is_symlink() catches that.
    QVERIFY(!fs::is_symlink(host("\\link.pwi")) && !fs::exists(host("\\link.pwi")));
    QCOMPARE(fs::read_symlink(host("\\Elsewhere\\link.pwi")), fs::path("/nowhere/else.pwi"));

    // A folder is not copied across; a taken name is refused before any copy.
    QVERIFY(!Storage::move("\\f", "\\Elsewhere\\f"));
    QCOMPARE(Storage::lastError(), EXDEV);
    QCOMPARE(device_->readFile("\\f\\in.pwi"), QByteArray("in"));
    QVERIFY(!Storage::move("\\b.pwi", "\\Elsewhere\\b.pwi"));
    QCOMPARE(Storage::lastError(), EEXIST);
    QCOMPARE(device_->readFile("\\b.pwi"), QByteArray("b"));
    // Read from the host so that temporary copies would show. Neither refused move added anything,
    // and the b.pwi listed is the one that was there before.
    QCOMPARE(other.hostNames(), QStringList({"a.pwi", "b.pwi", "link.pwi"}));
}

// 512 KB cannot fit into a file system of 64 KB, so the copy runs out of space on the way. The
// source may be removed only after a complete copy, and here it never comes to that.
void StorageTest::moveAcrossThatCannotCopyRemovesNothing() {
    const LinkedFileSystem full(host("\\Full"), "64k");
    if (!full.mounted.isActive())
        QSKIP("no right to mount a file system of the test's own");
    const QByteArray bytes(512 * 1024, 'x');
    device_->writeFile("\\big.pwi", bytes);

    QVERIFY(!Storage::move("\\big.pwi", "\\Full\\big.pwi"));
    QCOMPARE(Storage::lastError(), ENOSPC);
    QVERIFY(!Storage::lastMoveLeftBoth());
    QCOMPARE(device_->readFile("\\big.pwi"), bytes);
    QVERIFY(full.hostNames().isEmpty()); // no half copy, no temp
}

// Across file systems a move is a copy followed by a removal. Removing a note needs write
// permission on its folder, so a read-only one lets the copy succeed and the removal fail.
void StorageTest::moveAcrossThatCannotRemoveLeavesBoth() {
    const LinkedFileSystem other(host("\\Elsewhere"), "1m");
    if (!other.mounted.isActive())
        QSKIP("no right to mount a file system of the test's own");
    device_->writeFile("\\kept\\n.pwi", "both");
    {
        const testing_support::ReadOnlyFolder readOnly(host("\\kept"));
        if (!readOnly.isActive())
            QSKIP("the folder cannot be made read-only here");
        // A false result alone does not mean that nothing happened: the copy is in place.
        // lastMoveLeftBoth() is how a caller learns of this case, and it has to ask before the
        // next move.
        QVERIFY(!Storage::move("\\kept\\n.pwi", "\\Elsewhere\\n.pwi"));
        QCOMPARE(Storage::lastError(), EACCES);
        QVERIFY(Storage::lastMoveLeftBoth());
    }
    // Checked after the braces, where the folder can be written again; otherwise cleaning up the
    // device could fail.
    QCOMPARE(device_->readFile("\\kept\\n.pwi"), QByteArray("both"));
    QCOMPARE(readWhole("\\Elsewhere\\n.pwi"), QByteArray("both"));
    // The next move starts afresh.
    QVERIFY(!Storage::move("\\missing.pwi", "\\Elsewhere\\m.pwi"));
    QVERIFY(!Storage::lastMoveLeftBoth());
}

// Each refusal concerns another part of the move: a missing source, a missing target folder, a
// folder into itself, and the root as source and as target. The content of "\f" must survive them
// all.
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

    // A copy takes single notes only; a folder is refused as a whole, without an empty "\g" being
    // made first.
    QVERIFY(!Storage::copyFile("\\f", "\\g"));
    QCOMPARE(Storage::lastError(), EISDIR);
    QVERIFY(!Storage::copyFile("\\missing", "\\g"));
    QVERIFY(!Storage::copyFile("\\a.pwi", "\\missing\\a.pwi"));
    // None of the failed copies may leave a target, a half copy or a folder named "missing".
    QCOMPARE(namesIn("\\"), (QStringList{"My Documents", "a.pwi", "f"}));
}

void StorageTest::copyRefusesExistingTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("file") << "\\b.pwi";
    QTest::newRow("folder") << "\\f";
    QTest::newRow("itself") << "\\a.pwi";
    QTest::newRow("dangling link") << "\\dangling";
}

// The "itself" row matters most: opening the target for writing would empty the source before a
// byte was read. The dangling link must count as taken, or the copy would be written to wherever
// it points.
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
    // Folders have to go through removeTree(), even empty ones like this, so a caller that takes a
    // folder for a note cannot delete it.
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
    // A success resets the error, so a value left by an earlier failed call is not taken for this
    // one's.
    QCOMPARE(Storage::lastError(), 0);
    QVERIFY(!device_->exists("\\f"));
    QCOMPARE(device_->readFile("\\keep\\k.pwi"), QByteArray("k"));
}

// The tree holds a link to a folder, one to a file and one to itself. Each must be removed as a
// link: going into the first would delete files outside the tree, and following the last would
// never end.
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
    fs::create_symlink(host("\\b.pwi"), host("\\toB"));
    // Although a link can be removed by itself, the call asks what the link leads to. A link to a
    // folder is accepted elsewhere in these tests; one to a note belongs to removeFile().
    QVERIFY(!Storage::removeTree("\\toB")); // a link to a file is no folder
    QCOMPARE(Storage::lastError(), ENOTDIR);
    QVERIFY(!Storage::removeTree("\\b.pwi"));
    QCOMPARE(Storage::lastError(), ENOTDIR);
    QVERIFY(!Storage::removeTree("\\"));
    QVERIFY(!Storage::removeTree("\\missing"));
    QCOMPARE(Storage::lastError(), ENOENT);
    QVERIFY(device_->exists("\\f\\a.pwi"));
    QVERIFY(device_->exists("\\b.pwi"));
    QVERIFY(device_->exists("\\toB"));
}

void StorageTest::deletingOrMovingALinkLeavesItsTarget() {
    device_->writeFile("\\f\\a.pwi", "a");
    device_->writeFile("\\n.pwi", "n");
    fs::create_directory_symlink(host("\\f"), host("\\toF"));
    fs::create_symlink(host("\\n.pwi"), host("\\toN.pwi"));

    // A move renames the link itself. Its text is an absolute path, so it leads to the same target
    // from its new name.
    QVERIFY(Storage::move("\\toN.pwi", "\\renamed.pwi"));
    QVERIFY(fs::is_symlink(host("\\renamed.pwi")));
    QVERIFY(Storage::move("\\toF", "\\toF2"));
    QVERIFY(fs::is_symlink(host("\\toF2")));

    // Which call fits a link depends on its target: removeFile() for one to a note, removeTree()
    // for one to a folder. Both take away the link only, as the two contents below confirm.
    QVERIFY(Storage::removeFile("\\renamed.pwi"));
    QVERIFY(Storage::removeTree("\\toF2"));
    QVERIFY(!device_->exists("\\renamed.pwi"));
    QVERIFY(!device_->exists("\\toF2"));
    QCOMPARE(device_->readFile("\\n.pwi"), QByteArray("n"));
    QCOMPARE(device_->readFile("\\f\\a.pwi"), QByteArray("a"));
}

namespace {

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison and not as an error here.
QByteArray readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Unlike hostNamesIn(), this gives no names for a folder that does not exist instead of throwing.
// The trash tests need that, as the trash folders may not have been made yet.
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
    // The time of deletion is written into the trash, so the clock is held at a fixed time for the
    // text to be known in advance: 4 March 2026, 05:06:07.
    pf::Clock::setSource([] { return pf::LocalTime{2026, 3, 4, 5, 6, 7}; });
    const fs::path trash = device_->trash();
    device_->writeFile("\\My Documents\\a b.pwi", "first");
    device_->writeFile("\\f\\sub\\deep.pwi", "deep");
    fs::create_symlink("/nowhere", host("\\f\\link"));
    QVERIFY(Storage::moveToTrash("\\My Documents\\a b.pwi"));
    // Makes a second note of the same name, so that the trash has to find a free name for it
    // without touching the first.
    device_->writeFile("\\My Documents\\a b.pwi", "second");
    QVERIFY(Storage::moveToTrash("\\My Documents\\a b.pwi"));
    QVERIFY(Storage::moveToTrash("\\f"));
    pf::Clock::setSource({});

    QVERIFY(!device_->exists("\\My Documents\\a b.pwi"));
    QVERIFY(!device_->exists("\\f"));
    QCOMPARE(hostNames(trash / "files"), QStringList({"a b.pwi", "a b.pwi.2", "f"}));
    // The names are in code unit order: '2' comes before 't', so the second note's info file
    // stands first, while among the files the shorter name does. Each info file has to carry the
    // exact name of its partner in "files".
    QCOMPARE(hostNames(trash / "info"),
             QStringList({"a b.pwi.2.trashinfo", "a b.pwi.trashinfo", "f.trashinfo"}));
    QCOMPARE(readHost(trash / "files" / "a b.pwi"), QByteArray("first"));
    QCOMPARE(readHost(trash / "files" / "a b.pwi.2"), QByteArray("second"));
    QCOMPARE(readHost(trash / "files" / "f" / "sub" / "deep.pwi"), QByteArray("deep"));
    QVERIFY(fs::is_symlink(trash / "files" / "f" / "link"));
    // The path recorded is where the note was, without the ".2" it got in the trash, or it would
    // be restored under the wrong name. The format wants it percent-encoded, so the spaces become
    // "%20".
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
    // The info file is usually made before the entry is moved, so a failed move must take it back;
    // one left behind would describe an entry the trash does not hold.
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
    // The test means something only if /dev/shm exists, can be written and is a different file
    // system from the one that holds the usual test device, so the device numbers are compared.
    if (::stat(top.c_str(), &shm) != 0 || ::stat(device_->folder().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || ::access(top.c_str(), W_OK) != 0)
        QSKIP("no writable second file system at /dev/shm");
    const fs::path ownTrash = top / (".Trash-" + std::to_string(::getuid()));
    // This trash belongs to the user who runs the test and may already be in use. Whether it was
    // there decides below if the whole folder may go or only the two files of this note.
    const bool hadTrash = fs::exists(ownTrash);
    QTemporaryDir shmDevice(QStringLiteral("/dev/shm/quillery-trash-XXXXXX"));
    QVERIFY(shmDevice.isValid());
    // Makes the device in /dev/shm the current one for all of Storage. The one from init() has to
    // be opened again before the test ends.
    QVERIFY(pf::Device::open(shmDevice.path().toStdString()));
    std::ofstream(pf::Device::storageRoot() / "My Documents" / "n.pwi") << "note";
    // The results are only gathered here and checked at the end: a failing check returns at once
    // and would leave the user's trash and the current device changed.
    const bool trashed = Storage::moveToTrash("\\My Documents\\n.pwi");
    const fs::path files = ownTrash / "files";
    const QStringList names = hostNames(files);
    const QByteArray info = readHost(ownTrash / "info" / "n.pwi.trashinfo");
    // Passed to the removals so that a failure there does not throw past the step that opens the
    // first device again.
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
    // For a device at /dev/shm/X the path in the info file is "X/Storage/My%20Documents/n.pwi".
    // Without a leading slash it stays right wherever that file system is mounted.
    QVERIFY2(
        info.contains("\nPath=" + QByteArray::fromStdString(relative).replace(" ", "%20") + "\n"),
        info.constData());
}

void StorageTest::leftoverTemporariesOlderThanTheStartGo() {
    const QDateTime start = QDateTime::currentDateTime();
    // Sets a file's times to so many seconds before or after the start. The start is cut to whole
    // seconds, so one second is the smallest step that is surely on one side of it.
    const auto age = [&](const QString& path, int seconds) {
        const timespec when{start.toSecsSinceEpoch() + seconds, 0};
        const timespec times[2] = {when, when};
        QVERIFY(::utimensat(AT_FDCWD, host(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0);
    };
    const fs::path outside = device_->folder() / "outside";
    fs::create_directories(outside);
    device_->writeFile("\\.quillery-0000000000000001.tmp", "crashed save");
    device_->writeFile("\\My Documents\\Deep\\.quillery-0000000000000002.tmp", "crashed");
    device_->writeFile("\\My Documents\\.quillery-0000000000000003.tmp", "saving now");
    device_->writeFile("\\My Documents\\keep.pwi", "note");
    device_->makeFolder("\\.quillery-0000000000000004.tmp"); // a folder is no temporary file
    fs::create_directory_symlink(outside, host("\\My Documents\\linked"));
    // Points back at the folder above, so a sweep that follows links would go round for ever
    // unless it remembers where it has been.
    fs::create_directory_symlink("..", host("\\My Documents\\Deep\\loop"));
    // Written through the link, so the file really lies outside the storage, where the sweep can
    // get only by following the link.
    device_->writeFile("\\My Documents\\linked\\.quillery-0000000000000005.tmp", "crashed");
    age("\\.quillery-0000000000000001.tmp", -60);
    age("\\My Documents\\Deep\\.quillery-0000000000000002.tmp", -1);
    age("\\My Documents\\.quillery-0000000000000003.tmp", +1);
    age("\\My Documents\\linked\\.quillery-0000000000000005.tmp", -60);

    // The files ending in 1, 2 and 5 go. The one ending in 3 is newer than the start and may be a
    // save in progress, and the one ending in 4 is a folder. The file ending in 2 can also be
    // reached through the loop but counts once.
    QCOMPARE(pf::LeftoverSweep::run(start), 3);
    QVERIFY(!device_->exists("\\.quillery-0000000000000001.tmp"));
    QVERIFY(!device_->exists("\\My Documents\\Deep\\.quillery-0000000000000002.tmp"));
    QVERIFY(!fs::exists(outside / ".quillery-0000000000000005.tmp"));
    QVERIFY(device_->exists("\\My Documents\\.quillery-0000000000000003.tmp"));
    QVERIFY(device_->exists("\\My Documents\\keep.pwi"));
    QVERIFY(device_->exists("\\.quillery-0000000000000004.tmp"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(StorageTest)
#include "storage_test.moc"
