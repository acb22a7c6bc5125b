/*
 * Lets the user browse folders named by backslash paths and pick one file that fits the chosen
 * type filter. The current folder and type are the state, and refresh() rebuilds the list from
 * them after either changes. Double clicks and the Open button both end in activate(), which
 * enters a folder or records the file's path and closes the dialog.
 */
#include "platform/prompts/DeviceFileDialog.hpp"

#include "platform/storage/Storage.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace pf {
namespace {

constexpr int IsFolderRole = Qt::UserRole;
// Serves both as the top folder's path and as the separator between names.
const QString Root = QStringLiteral("\\");

} // namespace

DeviceFileDialog::DeviceFileDialog(const QString& filter, QWidget* parent)
    : QDialog(parent), folder_(Root) {
    setWindowTitle(tr("Open"));
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // The filter alternates descriptions and pattern lists: "Text|*.txt;*.md" gives one entry with
    // two patterns. A last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry{parts.at(i), {}};
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            entry.patterns.push_back(QRegularExpression::fromWildcard(pattern.trimmed()));
        filters_.push_back(std::move(entry));
    }

    location_ = new QLabel(this);
    location_->setObjectName(QStringLiteral("location"));
    location_->setTextFormat(Qt::PlainText);
    up_ = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), tr("Up"), this);
    up_->setObjectName(QStringLiteral("up"));
    // Keeps Enter from pressing Up while that button has the focus.
    up_->setAutoDefault(false);
    entries_ = new QListWidget(this);
    entries_->setObjectName(QStringLiteral("entries"));
    entries_->setAccessibleName(tr("Folders and files"));
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("types"));
    types_->setAccessibleName(tr("Files of type"));
    // Added in the order of filters_, so the box's index also picks the patterns. The change
    // signal is connected later, so filling the box does not refresh a half-built dialog.
    for (const FilterEntry& entry : filters_)
        types_->addItem(entry.description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);

    auto* top = new QHBoxLayout;
    top->addWidget(location_, 1);
    top->addWidget(up_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(entries_, 1);
    layout->addWidget(types_);
    layout->addWidget(buttons);

    connect(up_, &QPushButton::clicked, this, &DeviceFileDialog::goUp);
    // Enter reaches the Open button, which activates the current entry too.
    connect(entries_, &QListWidget::itemDoubleClicked, this, &DeviceFileDialog::activate);
    connect(types_, &QComboBox::currentIndexChanged, this, &DeviceFileDialog::refresh);
    connect(buttons, &QDialogButtonBox::accepted, this, &DeviceFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DeviceFileDialog::reject);
    refresh();
}

// The root is accepted without asking the storage. On failure the folder and the list stay as they
// were.
bool DeviceFileDialog::setFolder(const QString& devicePath) {
    if (devicePath != Root && !Storage::isFolder(devicePath))
        return false;
    folder_ = devicePath;
    refresh();
    return true;
}

// The root already ends in a separator, so adding another would double it.
QString DeviceFileDialog::pathOf(const QString& name) const {
    return folder_ == Root ? Root + name : folder_ + Root + name;
}

void DeviceFileDialog::goUp() {
    if (folder_ == Root)
        return;
    // "\A\B" is cut at 2 and gives "\A"; "\A" is cut at 0, which means the root.
    const qsizetype cut = folder_.lastIndexOf(QLatin1Char('\\'));
    setFolder(cut <= 0 ? Root : folder_.left(cut));
}

void DeviceFileDialog::refresh() {
    location_->setText(folder_);
    up_->setEnabled(folder_ != Root);
    entries_->clear();
    // A folder that can't be listed shows as empty.
    std::vector<Storage::Entry> listed =
        Storage::list(folder_).value_or(std::vector<Storage::Entry>{});
    // Folders come before everything else, then names in order regardless of case.
    std::sort(listed.begin(), listed.end(), [](const Storage::Entry& a, const Storage::Entry& b) {
        if ((a.kind == Storage::Kind::Folder) != (b.kind == Storage::Kind::Folder))
            return a.kind == Storage::Kind::Folder;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    // This is -1 when there are no filters, and then just folders are listed.
    const int type = types_->currentIndex();
    for (const Storage::Entry& entry : listed) {
        const bool isFolder = entry.kind == Storage::Kind::Folder;
        if (!isFolder) {
            // Links and other odd entries are never offered; files only when the filter fits.
            if (entry.kind != Storage::Kind::File || type < 0)
                continue;
            const auto& patterns = filters_[static_cast<std::size_t>(type)].patterns;
            if (std::none_of(patterns.begin(), patterns.end(), [&](const QRegularExpression& re) {
                    return re.match(entry.name).hasMatch();
                }))
                continue;
        }
        // Passing the list as parent appends the item and gives the list ownership, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(
            style()->standardIcon(isFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon), entry.name,
            entries_);
        item->setData(IsFolderRole, isFolder);
    }
    if (entries_->count() > 0)
        entries_->setCurrentRow(0);
}

void DeviceFileDialog::activate(QListWidgetItem* item) {
    if (!item)
        return;
    if (item->data(IsFolderRole).toBool()) {
        // Entering the folder rebuilds the list and deletes `item`, so it must not be used after
        // this call.
        setFolder(pathOf(item->text()));
        return;
    }
    chosen_ = pathOf(item->text());
    // Calls the base class by name, since this class's accept() would come straight back here.
    QDialog::accept();
}

void DeviceFileDialog::accept() {
    // An empty list has no current item, and the dialog then stays open.
    activate(entries_->currentItem());
}

} // namespace pf
