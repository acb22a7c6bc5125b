#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class CQuilleryView;
class FindBar;
class NoteSearch;
class SearchResultsList;

/// Find (Ctrl+F) on the tree: a search field above it, and while words are typed, the notes
/// that hold them in its place. Up and Down move through the results, Enter or a tap opens
/// one (selected in the tree as a tap on its item would), Escape gives the tree back as it
/// was. Also shows the search index's progress while a long update runs.
class NoteFinder : public QObject {
    Q_OBJECT
public:
    /// The most results shown for one search.
    static constexpr int MaxResults = 50;

    NoteFinder(CQuilleryView& view, NoteSearch& search);

    /// Shows the field with the focus in it; the words already typed stay, selected.
    void open();
    /// Hides the field and the results and gives the focus back to the tree.
    void close();
    bool isOpen() const;

    FindBar* bar() const { return bar_; }
    SearchResultsList* results() const { return results_; }

private:
    void runSearch();
    void choose(const QString& path);

    CQuilleryView& view_;
    QPointer<NoteSearch> search_;
    FindBar* bar_;
    SearchResultsList* results_;
    /// Since the results were last asked for again while the index grew.
    QElapsedTimer sinceRefresh_;
};
