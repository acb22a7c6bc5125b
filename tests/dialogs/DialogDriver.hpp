#pragma once

// Drives a dialog the way a person does: by its controls' object names.
#include "app/CQuilleryDoc.hpp"
#include "settings/CRegistryKey.hpp"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace testing_support {

/// Control `id` of `dialog` ("control<id>"), or nullptr.
template <typename T> T* control(QDialog& dialog, int id) {
    return dialog.findChild<T*>(QStringLiteral("control%1").arg(id));
}

/// Clicks the dialog's OK button and gives the dialog's result.
inline int pressOk(QDialog& dialog) {
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    if (!ok)
        return -1;
    QTest::mouseClick(ok, Qt::LeftButton);
    return dialog.result();
}

/// Clicks the dialog's Cancel button (id 2) and gives the dialog's result.
inline int pressCancel(QDialog& dialog) {
    auto* cancel = control<QPushButton>(dialog, 2);
    if (!cancel)
        return -1;
    QTest::mouseClick(cancel, Qt::LeftButton);
    return dialog.result();
}

inline QStringList entriesOf(const QComboBox& box) {
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

/// rootFolder1 to rootFolder4 as stored; a missing value reads as a null text.
inline QStringList storedRootList() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    QStringList list;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("rootFolder%1").arg(i);
        list << (key.HasValue(name) ? key.ReadString(name, QString()) : QString());
    }
    return list;
}

inline void storeRootList(const QStringList& list) {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    for (int i = 0; i < list.size(); ++i)
        key.WriteString(QStringLiteral("rootFolder%1").arg(i + 1), list.at(i));
}

} // namespace testing_support
