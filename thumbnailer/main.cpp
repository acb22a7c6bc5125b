// quillery-thumbnailer -s SIZE INPUT OUTPUT: the first screen of a note as a PNG whose longer
// side is SIZE pixels, for file managers (the freedesktop.org thumbnail standard).
#include "export/HostNote.hpp"
#include "export/NoteExporter.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>

// Turns one note into one PNG: the arguments are checked, HostNote reads the input, NoteExporter
// draws it and a QSaveFile puts the picture in place. A failure in these steps ends the run with a
// message on stderr. The exit code is 2 for arguments refused here, 1 for a note that cannot be
// read or a picture that cannot be written.
int main(int argc, char** argv) {
    // Thumbnailers run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption size(QStringLiteral("s"), QStringLiteral("The thumbnail's size."),
                                  QStringLiteral("SIZE"), QStringLiteral("128"));
    parser.addOption(size);
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("input"),
                                 QStringLiteral("The note (a path or a file URI)."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The PNG to write."));
    parser.process(app);
    bool number = false;
    const int pixels = parser.value(size).toInt(&number);
    if (parser.positionalArguments().size() != 2 || !number || pixels < 1 || pixels > 4096) {
        err << "usage: quillery-thumbnailer -s SIZE INPUT OUTPUT (SIZE from 1 to 4096)\n";
        return 2;
    }
    QString input = parser.positionalArguments().at(0);
    if (input.startsWith(QLatin1String("file:")))
        input = QUrl(input).toLocalFile();
    QString why;
    const std::optional<pf::ink::NoteContent> note = HostNote::read(input, &why);
    if (!note) {
        err << why << "\n";
        return 1;
    }
    // Output goes to a temporary file until commit(), so a failed run leaves an earlier thumbnail
    // as it was.
    QSaveFile file(parser.positionalArguments().at(1));
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(NoteExporter::thumbnail(*note, pixels)) ||
        !file.commit()) {
        err << "Cannot write " << file.fileName() << ": " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}
