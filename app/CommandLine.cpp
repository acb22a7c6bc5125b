/*
 * Turns the program's arguments into one action and its values, and words the help text from the
 * same option descriptions. The constructor calls read, which checks the options in a fixed order
 * and either returns at the first decisive one or records an error through fail. With nothing
 * decisive the action stays Start, perhaps with a device folder and a note to open. The parser is
 * used without an application object, so this can run before one is created.
 */
#include "app/CommandLine.hpp"

#include "platform/ink/InkEditor.hpp"
#include "res/Version.hpp"

#include <QCommandLineParser>
#include <QFileInfo>
#include <array>
#include <utility>

namespace {

using namespace pf::ink;

// Serves the lookup, the help text and the error message, so a new style added here appears in all
// three. The array size has to grow with it.
const std::array<std::pair<const char*, int>, 8> PageStyleNames{{
    {"none", PageNone},
    {"dotted", PageDottedLines},
    {"grid", PageGridLines},
    {"ruled", PageRuledLines},
    {"left-margin", PageLeftMargin},
    {"top-margin", PageTopMargin},
    {"top-left-margin", PageTopLeftMargin},
    {"yellow", PageYellowBackground},
}};

QString pageStyleList() {
    QStringList names;
    for (const auto& [name, style] : PageStyleNames)
        names << QLatin1String(name);
    return names.join(QLatin1String(", "));
}

// The options, described once for parsing and for the help text.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and exits.")};
    QCommandLineOption device{
        QStringLiteral("device"),
        QStringLiteral("Uses DIR as the device folder (default: $XDG_DATA_HOME/Quillery)."),
        QStringLiteral("DIR")};
    QCommandLineOption exportNote{
        QStringLiteral("export"),
        QStringLiteral("Writes NOTE to OUT as PDF, PNG, SVG or plain text (.txt), chosen by "
                       "OUT's extension, and exits. Needs no display."),
        QStringLiteral("NOTE")};
    QCommandLineOption zoom{QStringLiteral("zoom"),
                            QStringLiteral("Export at PERCENT zoom (%1 to %2; default: the "
                                           "note's own).")
                                .arg(InkEditor::MinZoom)
                                .arg(InkEditor::MaxZoom),
                            QStringLiteral("PERCENT")};
    QCommandLineOption pageStyle{QStringLiteral("page-style"),
                                 QStringLiteral("Export on page STYLE: %1 (default: the note's "
                                                "own).")
                                     .arg(pageStyleList()),
                                 QStringLiteral("STYLE")};

    // Parsing and help both register the options through here, which keeps the two in step. The
    // objects are also the keys read uses to ask the parser for values.
    void addTo(QCommandLineParser& parser) const {
        parser.setApplicationDescription(
            QStringLiteral("A notes browser with ink: the notes of the device folder as a tree, "
                           "the selected note in an ink editor."));
        parser.addOptions({help, version, device, exportNote, zoom, pageStyle});
        parser.addPositionalArgument(
            QStringLiteral("file"),
            QStringLiteral("A note to open. A note outside the storage is copied into the root "
                           "folder first; the file itself is never changed. With --export: the "
                           "file to write (OUT)."),
            QStringLiteral("[file]"));
    }
};

} // namespace

// Only the file name is kept for the help text: "/usr/bin/quillery" becomes "quillery". An empty
// list gets the fixed name, as first() needs an element.
CommandLine::CommandLine(const QStringList& arguments)
    : program_(arguments.isEmpty() ? QStringLiteral("quillery")
                                   : QFileInfo(arguments.first()).fileName()) {
    read(arguments);
}

void CommandLine::read(const QStringList& arguments) {
    Options options;
    QCommandLineParser parser;
    options.addTo(parser);
    // parse() reports a failure by its result, whereas process() would print and exit by itself.
    // An unknown option fails here, so it wins even over --help.
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return;
    }
    // Help, then version, return before any value is checked: "--help --zoom abc" still shows the
    // help.
    if (parser.isSet(options.help)) {
        action_ = Action::Help;
        return;
    }
    if (parser.isSet(options.version)) {
        action_ = Action::Version;
        return;
    }
    if (parser.isSet(options.device)) {
        // "--device=" counts as set but has an empty value. It is refused, because a set but empty
        // folder would otherwise be used in place of the default one.
        device_ = parser.value(options.device);
        if (device_->isEmpty())
            return fail(QStringLiteral("--device needs a folder."));
    }
    if (parser.isSet(options.zoom)) {
        // One trailing percent sign is allowed: "150%" is read as 150. A lone "%" leaves an empty
        // text, which toInt rejects through the flag.
        QString text = parser.value(options.zoom);
        if (text.endsWith(u'%'))
            text.chop(1);
        bool number = false;
        const int percent = text.toInt(&number);
        // The person's text is filled in last, so a "%1" typed in it is not replaced by one of the
        // limits.
        if (!number || percent < InkEditor::MinZoom || percent > InkEditor::MaxZoom)
            return fail(QStringLiteral("--zoom takes a percent from %1 to %2, not \"%3\".")
                            .arg(InkEditor::MinZoom)
                            .arg(InkEditor::MaxZoom)
                            .arg(parser.value(options.zoom)));
        zoom_ = percent;
    }
    if (parser.isSet(options.pageStyle)) {
        pageStyle_ = pageStyleNamed(parser.value(options.pageStyle));
        if (!pageStyle_)
            return fail(QStringLiteral("--page-style takes one of %1, not \"%2\".")
                            .arg(pageStyleList(), parser.value(options.pageStyle)));
    }
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(options.exportNote)) {
        exportNote_ = parser.value(options.exportNote);
        // The option takes NOTE as its value and OUT is left as the one positional argument:
        // "--export a b.pdf" gives the note "a" and the output "b.pdf". The size test comes first,
        // so first() is not called on an empty list.
        if (files.size() != 1 || exportNote_.isEmpty() || files.first().isEmpty())
            return fail(QStringLiteral("--export needs a note and the file to write: "
                                       "--export NOTE OUT."));
        exportOutput_ = files.first();
        action_ = Action::Export;
        return;
    }
    // Reached only without --export, where these two values would have no effect; they are refused
    // rather than silently ignored.
    if (zoom_ || pageStyle_)
        return fail(QStringLiteral("--zoom and --page-style go with --export."));
    if (files.size() > 1)
        return fail(QStringLiteral("Give one note to open, not %1 files.").arg(files.size()));
    if (!files.isEmpty())
        noteFile_ = files.first();
}

// Values read before the error stay set, so callers must look at the action before they use them.
void CommandLine::fail(const QString& why) {
    action_ = Action::Error;
    error_ = why;
}

QString CommandLine::helpText() const {
    Options options;
    QCommandLineParser parser;
    options.addTo(parser);
    // The parser names the program from the running application, which help does not need.
    QString text = parser.helpText();
    const qsizetype usage = text.indexOf(QLatin1String("Usage: "));
    // "Usage: " is 7 characters long, so the name starts at usage + 7 and ends at the next space.
    // In "Usage: ./quillery [options]" usage is 0 and end is 17, so 10 characters are replaced. If
    // either search fails, the text stays as it is.
    const qsizetype end = text.indexOf(u' ', usage + 7);
    if (usage >= 0 && end > usage)
        text.replace(usage + 7, end - usage - 7, program_);
    return text + QStringLiteral("\nExit codes: 0 done, 1 failed (the reason is printed), 2 "
                                 "bad arguments.\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("Quillery %1\n").arg(QLatin1String(res::ProgramVersion));
}

// Letter case is ignored, so "Ruled" finds "ruled". The name "none" yields a real style; nullopt
// means the name is unknown.
std::optional<int> CommandLine::pageStyleNamed(const QString& name) {
    for (const auto& [styleName, style] : PageStyleNames)
        if (name.compare(QLatin1String(styleName), Qt::CaseInsensitive) == 0)
            return style;
    return std::nullopt;
}
