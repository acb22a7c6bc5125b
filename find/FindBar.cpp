/*
 * Builds a strip of the search field, a line about unreadable notes and a progress bar, and keeps
 * it shown only while the field or the progress is. Methods that show or hide a part go through
 * updateVisibility to bring the strip in line. Key presses for the field pass an event filter
 * first, which turns a few of them into signals and leaves the rest to the field.
 */
#include "find/FindBar.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

FindBar::FindBar(QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), unreadable_(new QLabel(this)),
      progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("findBar"));
    field_->setObjectName(QStringLiteral("findField"));
    field_->setPlaceholderText(QStringLiteral("Find notes by their words"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    unreadable_->setObjectName(QStringLiteral("unreadableNotes"));
    progress_->setObjectName(QStringLiteral("indexProgress"));
    progress_->setFormat(QStringLiteral("Indexing notes: %v of %m"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(field_);
    layout->addWidget(unreadable_);
    layout->addWidget(progress_);
    field_->hide();
    unreadable_->hide();
    progress_->hide();
    hide();
}

void FindBar::showField(bool shown) {
    field_->setVisible(shown);
    unreadable_->setVisible(shown && unreadableCount_ > 0);
    // The strip is shown before the focus is asked for, so the field can take it at once.
    updateVisibility();
    if (shown) {
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    }
}

bool FindBar::isFieldShown() const {
    // isHidden tells whether the field itself was hidden; isVisible would also be false while a
    // parent is not on screen.
    return !field_->isHidden();
}

void FindBar::showProgress(int done, int total) {
    // A maximum of 0 would turn the bar into Qt's busy indicator.
    progress_->setMaximum(std::max(total, 1));
    progress_->setValue(done);
    // With ProgressFrom at 500, 0 of 499 stays hidden, 10 of 500 shows, and 500 of 500 hides
    // again.
    progress_->setVisible(total >= ProgressFrom && done < total);
    updateVisibility();
}

void FindBar::showUnreadable(int count) {
    // Kept so that showField can bring the line back when the field is opened later.
    unreadableCount_ = count;
    unreadable_->setText(count == 1 ? QStringLiteral("1 note could not be read.")
                                    : QStringLiteral("%1 notes could not be read.").arg(count));
    unreadable_->setVisible(count > 0 && isFieldShown());
    updateVisibility();
}

void FindBar::updateVisibility() {
    // The unreadable line needs no test of its own, as it is shown only together with the field.
    setVisible(!field_->isHidden() || !progress_->isHidden());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        emit stepped(-1);
        return true;
    case Qt::Key_Down:
        emit stepped(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit accepted();
        return true;
    case Qt::Key_Escape:
        emit escaped();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
