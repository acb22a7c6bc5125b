/*
 * Turns each callback from a tree into one line of `log`, then hands the same arguments to a
 * matching hook if the test has set one. Construction attaches the recorder to the tree and
 * destruction detaches it, so the tree must outlive the recorder. The line is written before the
 * hook runs, so anything a hook triggers is logged after its cause, under the names items had
 * beforehand.
 */
#pragma once

#include "platform/tree/TreeControl.hpp"

#include <QStringList>
#include <functional>

namespace testing_support {

/// Records a TreeControl's notifications as readable lines ("changing a>b", "expanded 2 a")
/// naming items by their text, and lets a test answer or react through hooks.
class RecordingTreeHandler : public pf::TreeControlHandler {
public:
    explicit RecordingTreeHandler(pf::TreeControl& tree) : tree_(tree) { tree.setHandler(this); }
    ~RecordingTreeHandler() override { tree_.setHandler(nullptr); }

    QStringList log;
    std::function<int(pf::TreeItem, pf::TreeItem)> onChanging, onChanged;
    std::function<int(pf::TreeExpandAction, pf::TreeItem)> onExpanding, onExpanded;
    std::function<int(pf::TreeItem, const std::optional<QString>&)> onLabel;
    std::function<void(QPoint)> onGesture, onPenDown;
    QList<QPoint> gestures;
    QList<QPoint> penDowns;

    /// The text of `item` for the log: "-" for none, "?" for an item no longer in the tree.
    QString name(pf::TreeItem item) const {
        if (!item)
            return QStringLiteral("-");
        // Membership is checked first so that the text of a removed item is never requested.
        return tree_.contains(item) ? tree_.itemText(item) : QStringLiteral("?");
    }

    int selectionChanging(pf::TreeItem oldItem, pf::TreeItem newItem) override {
        log << QStringLiteral("changing %1>%2").arg(name(oldItem), name(newItem));
        return onChanging ? onChanging(oldItem, newItem) : 0;
    }
    int selectionChanged(pf::TreeItem oldItem, pf::TreeItem newItem) override {
        log << QStringLiteral("changed %1>%2").arg(name(oldItem), name(newItem));
        return onChanged ? onChanged(oldItem, newItem) : 0;
    }
    int itemExpanding(pf::TreeExpandAction action, pf::TreeItem item) override {
        // The number goes in first, so a "%1" inside an item's text is not taken for a
        // placeholder.
        log << QStringLiteral("expanding %1 %2").arg(int(action)).arg(name(item));
        return onExpanding ? onExpanding(action, item) : 0;
    }
    int itemExpanded(pf::TreeExpandAction action, pf::TreeItem item) override {
        log << QStringLiteral("expanded %1 %2").arg(int(action)).arg(name(item));
        return onExpanded ? onExpanded(action, item) : 0;
    }
    int labelEditEnded(pf::TreeItem item, const std::optional<QString>& text) override {
        // No text logs "<cancel>", while an empty string logs nothing after the item name.
        log << QStringLiteral("label %1 %2")
                   .arg(name(item), text ? *text : QStringLiteral("<cancel>"));
        // Without a hook this answers 1, unlike the other callbacks, which answer 0.
        return onLabel ? onLabel(item, text) : 1;
    }
    int gesture(int id, QPoint screenPos) override {
        log << QStringLiteral("gesture %1").arg(id);
        gestures << screenPos;
        if (onGesture)
            onGesture(screenPos);
        return 0;
    }
    void penDown(QPoint controlPos) override {
        // Logs the item selected when the pen lands, before the hook can change it; the position
        // goes to `penDowns`.
        log << QStringLiteral("pen %1").arg(name(tree_.selectedItem()));
        penDowns << controlPos;
        if (onPenDown)
            onPenDown(controlPos);
    }

private:
    pf::TreeControl& tree_;
};

} // namespace testing_support
