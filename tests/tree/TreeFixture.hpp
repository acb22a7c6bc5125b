#pragma once

#include "app/CQuilleryDoc.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"
#include "tests/support/TrashlessFileSystem.hpp"
#include "tree/CQuilleryView.hpp"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>

namespace tree_testing {

/// One hint as a view saw it, with the active note path at that moment.
struct SeenHint {
    int hint;
    QString active;
    int items; ///< how many items the tree held
};

/// Stands where the note pane stands (attached first) and records every hint.
class ProbeView : public pf::View {
public:
    void onUpdate(pf::View*, int hint) override {
        auto* doc = static_cast<CQuilleryDoc*>(document());
        seen.push_back({hint, doc->ActiveFileName, tree ? tree->treeControl().itemCount() : -1});
        if (onHint)
            onHint(hint);
    }
    QList<int> hints() const {
        QList<int> numbers;
        for (const SeenHint& s : seen)
            numbers << s.hint;
        return numbers;
    }
    std::vector<SeenHint> seen;
    const CQuilleryView* tree = nullptr;
    std::function<void(int)> onHint;
};

/// A device of its own, the document with its preferences, a probe in the note pane's place
/// and the tree view, shown.
class TreeFixture {
public:
    static inline const QString Root = QStringLiteral("\\My Documents");

    TreeFixture() {
        doc.onNewDocument();
        probe.attachTo(&doc);
    }

    /// Creates the tree view and gives it its initial update (the scan).
    void start() {
        window = std::make_unique<CQuilleryView>();
        window->attachTo(&doc);
        probe.tree = window.get();
        window->resize(320, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->onInitialUpdate();
        tree().setLabelEditDelay(0);
    }

    CQuilleryView& view() { return *window; }
    pf::TreeControl& tree() { return window->treeControl(); }

    /// The item whose NoteMap entry is `path`, or null.
    pf::TreeItem item(const QString& path) {
        pf::TreeItem found;
        forEach({}, [&](pf::TreeItem at) {
            if (window->noteMap().lookup(at) == path)
                found = at;
        });
        return found;
    }
    /// The item of a path below the root, e.g. at("A\\n.pwi").
    pf::TreeItem at(const QString& relative) { return item(Root + u'\\' + relative); }

    /// The tree as text, siblings sorted by code units (independent of the listing's order):
    /// "A:2{n.pwi:3} b.pwi:3"; the number is the state image.
    QString shape(pf::TreeItem parent = {}) {
        QStringList parts;
        for (pf::TreeItem at = tree().firstChild(parent); at; at = tree().nextSibling(at)) {
            QString part = tree().itemText(at) + u':' + QString::number(tree().stateImage(at));
            if (tree().firstChild(at))
                part += u'{' + shape(at) + u'}';
            parts << part;
        }
        std::sort(parts.begin(), parts.end());
        return parts.join(u' ');
    }

    /// Visits every item, parents before children.
    void forEach(pf::TreeItem parent, const std::function<void(pf::TreeItem)>& visit) {
        for (pf::TreeItem at = tree().firstChild(parent); at; at = tree().nextSibling(at)) {
            visit(at);
            forEach(at, visit);
        }
    }

    /// The centre of the item's row on the screen, where a tap-and-hold shows its menu.
    QPoint screenPointOf(pf::TreeItem at) {
        tree().ensureVisible(at);
        return tree().mapToGlobal(tree().itemRect(at).center());
    }
    QPoint centreOf(pf::TreeItem at) {
        return tree().viewport()->mapFrom(&tree(), tree().itemRect(at).center());
    }
    /// A tap on the item's row, as a person taps.
    void tap(pf::TreeItem at) {
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, centreOf(at));
    }
    /// A tap on the folder's open/close button.
    void tapButton(pf::TreeItem at) {
        const int indent = tree().findChild<QTreeView*>()->indentation();
        const QRect row = tree().itemRect(at);
        const QPoint button(row.left() - indent / 2, row.center().y());
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {},
                          tree().viewport()->mapFrom(&tree(), button));
    }
    /// Taps the selected item to edit its label, types `text` over it and presses `key`.
    bool editLabel(pf::TreeItem at, const QString& text, Qt::Key key = Qt::Key_Return) {
        if (tree().selectedItem() != at)
            tap(at);
        tap(at);
        if (!QTest::qWaitFor([&] { return tree().labelEditor() != nullptr; }))
            return false;
        return typeIntoLabel(text, key);
    }
    /// Types into the label editor that is open and presses `key`.
    bool typeIntoLabel(const QString& text, Qt::Key key = Qt::Key_Return) {
        QLineEdit* editor = tree().labelEditor();
        if (!editor)
            return false;
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
        return tree().labelEditor() == nullptr;
    }

    testing_support::TempDevice device;
    testing_support::ScriptedPrompts prompts;
    CQuilleryDoc doc;
    ProbeView probe;

private:
    std::unique_ptr<CQuilleryView> window;
};

/// The fixture's device moved onto a file system of its own on which no trash can be had,
/// until destruction, when the fixture's own device is back. Needs the right to mount;
/// `isActive` is false where it is not given.
class TrashlessDevice {
public:
    explicit TrashlessDevice(TreeFixture& f)
        : f_(f), fileSystem_(top_.path().toStdString()),
          active_(fileSystem_.isActive() && pf::Device::open(fileSystem_.inside())) {}
    ~TrashlessDevice() {
        if (active_)
            pf::Device::open(f_.device.folder());
    }
    TrashlessDevice(const TrashlessDevice&) = delete;
    TrashlessDevice& operator=(const TrashlessDevice&) = delete;

    bool isActive() const { return active_; }
    const testing_support::TrashlessFileSystem& fileSystem() const { return fileSystem_; }
    /// The host folder of the root folder's folder `name`, made with its parents.
    std::filesystem::path folder(const std::string& name) const {
        const std::filesystem::path made = pf::Device::storageRoot() / "My Documents" / name;
        std::filesystem::create_directories(made);
        return made;
    }

private:
    TreeFixture& f_;
    QTemporaryDir top_;
    testing_support::TrashlessFileSystem fileSystem_;
    bool active_;
};

} // namespace tree_testing
