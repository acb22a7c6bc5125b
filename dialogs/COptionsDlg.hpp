#pragma once

#include "platform/framework/Dialog.hpp"

#include <QString>

/// The Options dialog: shows the preferences it is given, keeps the list of four root folders
/// (rootFolder1 to rootFolder4 in the settings store) and helps to write the note name pattern.
/// After OK the caller reads the fields.
class COptionsDlg : public pf::Dialog {
    Q_OBJECT
public:
    /// The filter of the template browse: ink notes only.
    static const QString TemplateFilter;

    COptionsDlg();

    // Preference fields, named like the document's.
    QString rootFolder;
    QString PreviewNoteZoom;
    int AutoSave = 0;
    int ShowAllFolders = 0;
    QString NewNoteFormat;
    QString NewNoteZoom;
    QString NewNoteViewType;
    int NewNotePageStyle = 0;
    int FirstLineAsNoteName = 0;
    int NewNoteUseTemplate = 0;
    QString NewNoteUseTemplateName;
    /// The root-folder list's entry that OK replaces; -1 for none.
    int RootListIndex = 0;

protected:
    bool onInitDialog() override;
    void onOK() override;
    void doDataExchange(pf::DataExchange& exchange) override;

private:
    void fillRootList();
    void storeRootList();
    void OnRootSelChange();
    void OnTokens();
    void OnBrowseTemplate();

    pf::ComboBox rootList_;
    pf::EditField autoName_;
};
