#pragma once

#include <QDialog>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pf {

/// Picks a file on the device's storage, starting at "\". It lists the storage only (through
/// pf::Storage, so nothing outside it and no link is ever shown) and gives a device path.
class DeviceFileDialog final : public QDialog {
    Q_OBJECT
public:
    /// `filter` is "description|pattern;pattern|...||"; the first entry applies at first.
    DeviceFileDialog(const QString& filter, QWidget* parent = nullptr);

    /// The folder shown, as a device path.
    const QString& folder() const { return folder_; }
    /// Shows `devicePath`; false (nothing changes) when it is not a folder of the storage.
    bool setFolder(const QString& devicePath);
    /// The chosen file's device path after the dialog was accepted.
    std::optional<QString> selectedPath() const { return chosen_; }

    void accept() override;

private:
    struct FilterEntry {
        QString description;
        std::vector<QRegularExpression> patterns;
    };
    void refresh();
    void activate(QListWidgetItem* item);
    QString pathOf(const QString& name) const;
    void goUp();

    std::vector<FilterEntry> filters_;
    QString folder_;
    std::optional<QString> chosen_;
    QLabel* location_ = nullptr;
    QPushButton* up_ = nullptr;
    QListWidget* entries_ = nullptr;
    QComboBox* types_ = nullptr;
};

} // namespace pf
