#pragma once

#include "search/SearchHit.hpp"

#include <QListWidget>
#include <optional>

/// The notes a search found, in the tree's place: each with its name, folder, the time it
/// was last changed and a line of its text, the matched words marked.
class SearchResultsList : public QListWidget {
    Q_OBJECT
public:
    /// Where each item keeps its note's path and the texts the delegate draws.
    enum Role : int {
        PathRole = Qt::UserRole,
        NameRole,
        PlaceRole, ///< folder and time
        ContextRole,
    };

    explicit SearchResultsList(QWidget* parent);

    /// Shows `hits`, keeping the note that was current when it is still among them.
    void showHits(const SearchHits& hits);
    /// Moves the current row by `step`, staying within the list.
    void step(int step);
    /// The path of the current note, or of the first when none is current.
    std::optional<QString> chosenPath() const;

signals:
    /// A note was tapped, or Enter was pressed on it.
    void chosen(const QString& path);
    void escaped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
