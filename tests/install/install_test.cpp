// `cmake --install` into a temporary prefix: the desktop entry and the metainfo pass their
// validators, the MIME package makes a note without its extension a note, the thumbnailer
// draws a note at the size asked for, and the man page and icons are where desktops look.
// Nothing outside the temporary folder changes.
#include "platform/format/NoteCodec.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Installs the build once and then examines the result from outside, starting the installed
// programs and the desktop's own tools as child processes and judging their exit status, output
// and files. initTestCase fills prefix_ before the tests, and share() derives the installed paths
// from it. Processes are started through run(), so a missing tool, a timeout, a crash and a
// non-zero exit all arrive as a Run whose ok is false. The tests have only the installed tree and
// dir_ in common and write different file names there, so none needs another to have run first.
struct Run {
    bool ok = false;
    QString output; // standard output and error together
};

// Blocks until the program ends or a minute has passed. A test that needs other variables passes a
// changed copy of the environment, so this process's own stays as it was.
Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    Run result;
    // A bare name such as xdg-mime is looked up in PATH, while an installed program comes as the
    // path of its file. When neither check finds an executable, the message takes the place of the
    // output.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        result.output = program + QStringLiteral(" is missing (build.sh test installs it)");
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished is false for a program that did not start or still runs after 60 seconds.
    // After a crash the exit code means nothing, so exitStatus is asked first.
    result.ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The bytes of a note file, encoded in memory. The stroke zigzags from x 40 to 388 between y 200
// and 220, eight wide and pure blue, so a thumbnail can be searched for it by colour.
QByteArray sampleNote() {
    pf::ink::NoteContent note;
    note.text = QStringLiteral("Thumbnail");
    pf::ink::Stroke stroke;
    stroke.color = 0xff0000ff;
    stroke.width = 8;
    for (int i = 0; i < 30; ++i)
        stroke.points.push_back({float(40 + 12 * i), float(200 + 4 * (i % 6)), 1.0f});
    note.strokes.push_back(stroke);
    return *pf::ink::NoteCodec::encode(note);
}

} // namespace

class InstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Empty until initTestCase sets it, so share() gives usable paths only after that.
    QString prefix_;
    QString share(const QString& path) const { return prefix_ + QStringLiteral("/share/") + path; }

private slots:
    // Qt Test runs this first and skips the tests if it fails, so none of them meets a
    // half-installed tree.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        prefix_ = dir_.filePath(QStringLiteral("prefix"));
        // Both macros must be string literals defined by the build. The --prefix argument replaces
        // the configured prefix, which keeps the installation inside the temporary folder.
        const Run install = run(QStringLiteral(CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                 QStringLiteral("--prefix"), prefix_});
        QVERIFY2(install.ok, qPrintable(install.output));
    }

    void everythingIsInstalledWhereDesktopsLook() {
        // Paths are relative to share/, hence the ../ before the programs.
        const QStringList files{
            QStringLiteral("../bin/quillery"),
            QStringLiteral("../bin/quillery-thumbnailer"),
            QStringLiteral("applications/com.orvanel.Quillery.desktop"),
            QStringLiteral("metainfo/com.orvanel.Quillery.metainfo.xml"),
            QStringLiteral("mime/packages/quillery.xml"),
            QStringLiteral("thumbnailers/quillery.thumbnailer"),
            QStringLiteral("man/man1/quillery.1.gz"),
            QStringLiteral("man/man1/quillery-thumbnailer.1.gz"),
            QStringLiteral("doc/quillery/copyright"),
            QStringLiteral("doc/quillery/changelog.gz"),
            QStringLiteral("icons/hicolor/scalable/apps/com.orvanel.Quillery.svg"),
        };
        for (const QString& file : files)
            QVERIFY2(QFileInfo(share(file)).isFile(), qPrintable(file));
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // A missing or unreadable icon loads as a null image of size 0 by 0, so comparing
            // sizes catches that as well as a picture of the wrong size.
            const QImage icon(share(
                QStringLiteral("icons/hicolor/%1x%1/apps/com.orvanel.Quillery.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        // Being there is not enough: the program must also start from its installed place.
        const Run version = run(share(QStringLiteral("../bin/quillery")), {"--version"});
        QVERIFY2(version.ok && version.output.startsWith(QLatin1String("Quillery ")),
                 qPrintable(version.output));
    }

    void theDesktopEntryAndTheMetainfoPassTheirValidators() {
        const QString desktop = share(QStringLiteral("applications/com.orvanel.Quillery.desktop"));
        const Run entry = run(QStringLiteral("desktop-file-validate"), {desktop});
        // The output is searched too, so a reported error fails the test even when the exit status
        // is zero.
        QVERIFY2(entry.ok && !entry.output.contains(QLatin1String("error")),
                 qPrintable(entry.output));
        QFile file(desktop);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Matches only while the note type stands first in the list, closed by its semicolon.
        QVERIFY(file.readAll().contains("MimeType=application/x-quillery-note;"));
        const Run metainfo =
            run(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"),
                 share(QStringLiteral("metainfo/com.orvanel.Quillery.metainfo.xml"))});
        QVERIFY2(metainfo.ok, qPrintable(metainfo.output));
    }

    // With only the installed MIME package, a note renamed without its extension is still a
    // note (by its signature), and a .pwi name alone says so too.
    void theMimePackageKnowsANoteWithoutItsExtension() {
        const QString mime = share(QStringLiteral("mime"));
        // Lookups read the compiled database and not the package's XML, so this has to come before
        // the queries.
        const Run database = run(QStringLiteral("update-mime-database"), {mime});
        QVERIFY2(database.ok, qPrintable(database.output));
        const QString renamed = dir_.filePath(QStringLiteral("renamed note"));
        const QString named = dir_.filePath(QStringLiteral("empty.pwi"));
        const QString other = dir_.filePath(QStringLiteral("other"));
        // Each file gives a different clue: note bytes without an extension, the extension without
        // bytes, and a PNG signature without an extension. The QFile is destroyed at the end of
        // each pass, which flushes and closes it before xdg-mime reads the file.
        for (const auto& [path, bytes] :
             {std::pair{renamed, sampleNote()}, std::pair{named, QByteArray()},
              std::pair{other, QByteArray("\x89PNG\r\n\x1a\n....")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The system's own types stay visible after ours, as on a desktop.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                           share(QString()) + QStringLiteral(":/usr/share"));
        // The test puts nothing in this folder, so MIME types from the user's own data folder
        // cannot answer in place of the package.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("home")));
        // xdg-mime picks a desktop's own query tool by variables such as these; without them the
        // session running the tests has less say in the answer.
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("KDE_FULL_SESSION"));
        environment.remove(QStringLiteral("GNOME_DESKTOP_SESSION_ID"));
        for (const QString& path : {renamed, named}) {
            const Run type =
                run(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("filetype"), path}, environment);
            QVERIFY2(type.ok, qPrintable(type.output));
            QCOMPARE(type.output.trimmed(), QStringLiteral("application/x-quillery-note"));
        }
        // The counterexample: a signature rule that matched too much would claim this file as
        // well.
        const Run png =
            run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("filetype"), other}, environment);
        QVERIFY(png.output.trimmed() != QLatin1String("application/x-quillery-note"));
    }

    // The thumbnailer runs as its entry says: the note's first screen at the size asked for.
    void theThumbnailerDrawsTheNoteAtTheAskedSize() {
        QFile entry(share(QStringLiteral("thumbnailers/quillery.thumbnailer")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("Exec=quillery-thumbnailer -s %s %i %o"));
        QVERIFY(text.contains("MimeType=application/x-quillery-note;"));

        const QString note = dir_.filePath(QStringLiteral("thumb.pwi"));
        QFile file(note);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sampleNote());
        // Written bytes may still sit in QFile's buffer; closing passes them on before another
        // process opens the file.
        file.close();
        const QString thumbnailer = share(QStringLiteral("../bin/quillery-thumbnailer"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // it needs no display
        for (int size : {128, 256}) {
            const QString png = dir_.filePath(QStringLiteral("thumb%1.png").arg(size));
            // The note is given as a file URL here, the bad input further down as a plain path.
            const Run thumb = run(thumbnailer,
                                  {QStringLiteral("-s"), QString::number(size),
                                   QUrl::fromLocalFile(note).toString(), png},
                                  environment);
            QVERIFY2(thumb.ok, qPrintable(thumb.output));
            const QImage image(png);
            QCOMPARE(std::max(image.width(), image.height()), size);
            // One clearly blue pixel is enough. The limits leave room for blending at the stroke's
            // edges: a pixel three quarters blue over white has red near 64 and counts, one half
            // blue has red near 128 and does not.
            bool blue = false;
            for (int y = 0; y < image.height() && !blue; ++y)
                for (int x = 0; x < image.width() && !blue; ++x)
                    blue = qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 80;
            QVERIFY(blue);
        }
        // A gzip file is no note, so the program has to fail by its exit status and leave no
        // picture behind.
        const Run bad = run(thumbnailer, {QStringLiteral("-s"), QStringLiteral("128"),
                                          share(QStringLiteral("man/man1/quillery.1.gz")),
                                          dir_.filePath(QStringLiteral("bad.png"))});
        QVERIFY(!bad.ok);
        QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("bad.png"))));
    }
};

QTEST_MAIN(InstallTest)
#include "install_test.moc"
