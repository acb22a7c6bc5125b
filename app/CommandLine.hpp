#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// What the program was asked on its command line: `--help`, `--version`, `--device DIR`, a
/// note file to open, or `--export NOTE OUT` with `--zoom` and `--page-style`.
class CommandLine {
public:
    enum class Action { Start, Help, Version, Export, Error };

    /// Reads `arguments`, the program's name first. Needs no Qt application.
    explicit CommandLine(const QStringList& arguments);

    Action action() const { return action_; }
    /// Why the arguments were refused (for Action::Error).
    const QString& error() const { return error_; }
    /// The text `--help` prints.
    QString helpText() const;
    /// The text `--version` prints: the program's name and version.
    static QString versionText();

    /// `--device DIR` as given; unset for the default device folder.
    const std::optional<QString>& deviceFolder() const { return device_; }
    /// The note file to open at the start, empty when none was given.
    const QString& noteFile() const { return noteFile_; }
    /// For Action::Export: the note and the file to write.
    const QString& exportNote() const { return exportNote_; }
    const QString& exportOutput() const { return exportOutput_; }
    /// `--zoom` in percent and `--page-style` as a page style; unset: the note's own.
    const std::optional<int>& zoom() const { return zoom_; }
    const std::optional<int>& pageStyle() const { return pageStyle_; }

    /// The page style a `--page-style` name stands for ("none", "ruled", ...), or nullopt.
    static std::optional<int> pageStyleNamed(const QString& name);

private:
    void read(const QStringList& arguments);
    void fail(const QString& why);

    QString program_;
    Action action_ = Action::Start;
    QString error_;
    std::optional<QString> device_;
    QString noteFile_;
    QString exportNote_;
    QString exportOutput_;
    std::optional<int> zoom_;
    std::optional<int> pageStyle_;
};
