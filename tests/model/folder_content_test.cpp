// What the folder-delete question counts: the notes and other files all the way down, also
// those whose names no device path can give, without following a link.
#include "model/FolderContent.hpp"
#include "tests/support/TempDevice.hpp"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDevice;
namespace fs = std::filesystem;

namespace {

// A file made by the POSIX calls, byte for byte as named.
bool makeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace

class FolderContentTest : public QObject {
    Q_OBJECT

private slots:
    void namesNoDevicePathCanGiveAreCountedAsOtherFiles() {
        TempDevice device;
        QVERIFY(device.isValid());
        device.writeFile("\\My Documents\\F\\a.pwi");
        device.writeFile("\\My Documents\\F\\keep.txt");
        device.makeFolder("\\My Documents\\F\\Sub");
        const fs::path folder = device.host("\\My Documents\\F");
        // The temporary folder cannot remove names that are not UTF-8 itself.
        const auto removeAll = qScopeGuard([&] { fs::remove_all(folder); });
        QTemporaryDir outside;
        QVERIFY(makeFile(fs::path(outside.path().toStdString()) / "far.pwi"));

        QVERIFY(makeFile(folder / "bad\xff.pwi"));
        QVERIFY(makeFile(folder / "back\\slash.txt"));
        QVERIFY(makeFile(folder / "Sub" / "s\xfe.pwi"));
        // A folder that is not UTF-8 counts with what it holds, all the way down.
        QCOMPARE(::mkdir((folder / "dir\xfe").c_str(), 0755), 0);
        QVERIFY(makeFile(folder / "dir\xfe" / "x.pwi"));
        QVERIFY(makeFile(folder / "dir\xfe" / "y\xff"));
        QCOMPARE(::mkdir((folder / "dir\xfe" / "deep").c_str(), 0755), 0);
        QVERIFY(makeFile(folder / "dir\xfe" / "deep" / "z.txt"));
        // A link is one entry: what it leads to, outside the storage, is not counted.
        QCOMPARE(::symlink(outside.path().toLocal8Bit().constData(),
                           (folder / "dir\xfe" / "out\xfd").c_str()),
                 0);

        const FolderContent content = FolderContent::of("\\My Documents\\F");
        QCOMPARE(content.notes, 1);
        // keep.txt, bad, back\slash, Sub's s, and x, y, z and the link inside dir.
        QCOMPARE(content.otherFiles, 8);
    }
};

QTEST_GUILESS_MAIN(FolderContentTest)
#include "folder_content_test.moc"
