/*
 * Connects the find bar, the results list and the note search to the tree view. Typed text goes to
 * NoteSearch, whose hits come back by signal and fill the list, which covers the tree while there
 * is a word to look for. While the index grows the same search is repeated at intervals, and once
 * more when the index goes idle.
 */
#include "find/NoteFinder.hpp"

#include "find/FindBar.hpp"
#include "find/SearchResultsList.hpp"
#include "platform/tree/TreeControl.hpp"
#include "search/MatchExpression.hpp"
#include "search/NoteSearch.hpp"
#include "tree/CQuilleryView.hpp"

#include <QLineEdit>

namespace {
// While the index grows, shown results are asked for again at most this often.
constexpr qint64 RefreshMs = 1000;
} // namespace

NoteFinder::NoteFinder(CQuilleryView& view, NoteSearch& search)
    : QObject(&view), view_(view), search_(&search), bar_(new FindBar(&view)),
      results_(new SearchResultsList(&view)) {
    view_.setHeader(bar_);
    sinceRefresh_.start();
    connect(bar_->field(), &QLineEdit::textChanged, this, &NoteFinder::runSearch);
    connect(bar_, &FindBar::stepped, results_, &SearchResultsList::step);
    connect(bar_, &FindBar::accepted, this, [this] {
        if (const std::optional<QString> path = results_->chosenPath())
            choose(*path);
    });
    connect(bar_, &FindBar::escaped, this, &NoteFinder::close);
    connect(results_, &SearchResultsList::escaped, this, &NoteFinder::close);
    connect(results_, &SearchResultsList::chosen, this, &NoteFinder::choose);
    connect(&search, &NoteSearch::found, results_,
            [this](int, const SearchHits& hits) { results_->showHits(hits); });
    connect(&search, &NoteSearch::progress, this, [this](int done, int total) {
        bar_->showProgress(done, total);
        // Searching works on what is indexed so far; the results grow with the index.
        if (view_.cover() == results_ && sinceRefresh_.elapsed() >= RefreshMs)
            runSearch();
    });
    connect(&search, &NoteSearch::idle, this, [this](int, int unreadable) {
        // A total of 0 is below ProgressFrom, so this hides the progress.
        bar_->showProgress(0, 0);
        bar_->showUnreadable(unreadable);
        // RefreshMs is not waited for here: no later progress may come to show what was indexed
        // since the last refresh.
        if (view_.cover() == results_)
            runSearch();
    });
}

void NoteFinder::open() {
    bar_->showField(true);
    // The words outlive close, and showing the field changes no text, so textChanged would not
    // start this search.
    runSearch();
}

void NoteFinder::close() {
    bar_->showField(false);
    view_.setCover(nullptr);
    view_.treeControl().setFocus(Qt::OtherFocusReason);
}

bool NoteFinder::isOpen() const {
    return bar_->isFieldShown();
}

void NoteFinder::runSearch() {
    const QString typed = bar_->field()->text();
    // Without a word the tree stays in view.
    if (MatchExpression::fromTyped(typed).isEmpty() || !search_) {
        // Also reached once the NoteSearch is destroyed, which sets the QPointer to null. Clearing
        // the list leaves Enter nothing to choose.
        view_.setCover(nullptr);
        results_->clear();
        return;
    }
    view_.setCover(results_);
    // Typed searches restart the wait too, so a refresh does not follow right behind a keystroke.
    sinceRefresh_.restart();
    search_->find(typed, MaxResults);
}

void NoteFinder::choose(const QString& path) {
    // Closing first uncovers the tree and gives it the focus before the note is selected in it.
    close();
    view_.SelectNote(path);
}
