#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;

/// The strip above the tree: the search field while finding, and the progress of the search
/// index while a long update of it runs. It is shown while either is.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent);

    QLineEdit* field() const { return field_; }
    /// Shows the field with the focus in it (its text selected), or hides it.
    void showField(bool shown);
    bool isFieldShown() const;
    /// From how many notes to read on an update shows its progress: fewer take a moment.
    static constexpr int ProgressFrom = 500;

    /// Shows `done` of `total` notes read while `done` is short of a `total` of at least
    /// ProgressFrom; otherwise the progress is hidden.
    void showProgress(int done, int total);
    /// Says how many notes could not be read (0: nothing), while the field is shown.
    void showUnreadable(int count);

signals:
    /// Up (-1) or Down (+1) in the field.
    void stepped(int step);
    /// Enter in the field.
    void accepted();
    /// Escape in the field.
    void escaped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateVisibility();

    QLineEdit* field_;
    QLabel* unreadable_;
    QProgressBar* progress_;
    int unreadableCount_ = 0;
};
