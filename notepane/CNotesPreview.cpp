#include "notepane/CNotesPreview.hpp"

#include "app/CMainFrame.hpp"
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "model/DevicePath.hpp"
#include "model/FailureReason.hpp"
#include "model/FittedName.hpp"
#include "model/IsNote.hpp"
#include "model/UniquePath.hpp"
#include "notepane/FirstLineName.hpp"
#include "notepane/NewNoteSettings.hpp"
#include "notepane/NoteRecovery.hpp"
#include "platform/framework/CommandBar.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "res/ResourceIds.hpp"

#include <QScrollBar>
#include <QTimer>
#include <cerrno>
#include <filesystem>

namespace {

// A path's length at or below this names no note that may be saved.
constexpr qsizetype MinSavablePath = 4;

// What the editor shows while the pane holds no note.
const char* const NoNoteText = "No note is open";

void tellFailure(const char* text, CNotesPreview* owner) {
    // Closing on a signal, nobody is there to answer; what failed is kept for the next start.
    if (auto* doc = static_cast<CQuilleryDoc*>(owner->document()); doc && doc->Unattended)
        return;
    pf::Prompts::messageBox(QString::fromLatin1(text), pf::MessageButtons::Ok,
                            pf::MessageIcon::Warning, owner);
}

} // namespace

CNotesPreview::CNotesPreview() : commands_(*this), snapshots_([this] { return UnsavedEdits(); }) {
    setObjectName(QStringLiteral("notePane"));
    setAccessibleName(tr("Note pane"));
    commands_.bindTo([this](int id, Handler handler, Updater updater) {
        bindCommand(id, std::move(handler), std::move(updater));
    });
    // Ctrl+S: desktop users press it by habit.
    bindCommand(res::ID_FILE_SAVE, [this] { SaveNow(); });
    connect(&watcher_, &pf::FileWatcher::changed, this, &CNotesPreview::CheckOutsideChange);
}

CNotesPreview::~CNotesPreview() = default;

CQuilleryDoc* CNotesPreview::doc() const {
    return static_cast<CQuilleryDoc*>(document());
}

pf::ink::InkEditor* CNotesPreview::Editor() const {
    return editor_;
}

pf::CommandBar* CNotesPreview::commandBar() const {
    auto* frame = dynamic_cast<CMainFrame*>(document() ? document()->frame() : nullptr);
    return frame ? &frame->commandBar() : nullptr;
}

void CNotesPreview::onInitialUpdate() {
    pf::View::onInitialUpdate();
    isNewNote_ = false;
    pf::ink::InitRichInkDLL();
    replaceEditor();
    const QString& active = doc()->ActiveFileName;
    if (!pf::Storage::exists(active)) {
        holdNoNote();
        return;
    }
    LoadNote(active);
    applyPreviewZoom();
}

void CNotesPreview::onUpdate(pf::View*, int hint) {
    CQuilleryDoc* d = doc();
    // Each of these saves anew; holdOn says when that failed again.
    if (hint == HINT_OPEN_NOTE || hint == HINT_SAVE_NOTE || hint == HINT_NEW_NOTE)
        d->NoteHeld = false;
    switch (hint) {
    case HINT_OPEN_NOTE:
        if (!SaveIfModified(true)) {
            holdOn();
            break;
        }
        isNewNote_ = false;
        LoadNote(d->ActiveFileName);
        applyPreviewZoom();
        // The focus stays where it is: arrow keys in the tree go on moving through it.
        break;
    case HINT_SAVE_NOTE:
        if (!SaveIfModified(false))
            holdOn();
        else if (editor_)
            editor_->setModified(false);
        focusEditor();
        break;
    case HINT_NEW_NOTE:
        if (!SaveIfModified(true)) {
            holdOn();
            break;
        }
        ResetForNewNote();
        // A template that cannot be opened leaves the new note as the preferences make it.
        if (d->NewNoteUseTemplate && !LoadNote(d->NewNoteUseTemplateName))
            ResetForNewNote();
        currentPath_ = d->ActiveFileName;
        isNewNote_ = true;
        // After a root change the new note has no path: nothing written there could be saved.
        if (currentPath_.size() <= MinSavablePath)
            holdNoNote();
        else if (editor_)
            editor_->setReadOnly(false);
        focusEditor();
        break;
    case HINT_NOTE_RENAMED:
        // Holding no note (it could not be opened), the pane follows none: what is written
        // here must not be saved over the renamed file.
        if (!currentPath_.isEmpty()) {
            if (heldPath_ == currentPath_)
                heldPath_ = d->ActiveFileName;
            currentPath_ = d->ActiveFileName;
            watcher_.watch(currentPath_);
        }
        break;
    case HINT_NOTE_DELETED:
        // The note is gone from the storage: let it go unsaved, so it does not come back.
        snapshots_.discard();
        replaceEditor();
        holdNoNote();
        break;
    default:
        break;
    }
}

void CNotesPreview::onDestroy() {
    pf::View::onDestroy();
    // Changes held on to after all saving failed go only when the person chose to discard.
    if (!doc() || !doc()->NoteHeld)
        SaveIfModified(false);
}

bool CNotesPreview::LoadNote(QString path) {
    replaceEditor();
    NoteFingerprint loaded;
    if (!NoteFile::read(path, editor_, &loaded)) {
        tellFailure("Could not open Note", this);
        // Holding no note, the pane cannot save what is written next over another one.
        holdNoNote();
        return false;
    }
    holdNote(path);
    held_ = loaded;
    heldPath_ = path;
    return true;
}

bool CNotesPreview::SaveNote(QString path) {
    return saveNote(path, nullptr);
}

bool CNotesPreview::saveNote(QString path, int* error) {
    if (error)
        *error = 0;
    // Without an editor there is nothing to write: an empty file would lose the note.
    if (!editor_) {
        tellFailure("Could not save Note", this);
        return false;
    }
    // A folder in the note's place makes the write fail below, as it always did.
    const bool guarded = held_ && heldPath_ == path && !pf::Storage::isFolder(path);
    if (guarded) {
        NoteFingerprint::State state = held_->stateOf(path);
        // Renamed beside itself by another program: saved under its new name.
        if (state == NoteFingerprint::State::Removed && followRenamed()) {
            path = currentPath_;
            state = held_->stateOf(path);
        }
        switch (state) {
        case NoteFingerprint::State::Changed:
            return saveConflictCopy(path);
        case NoteFingerprint::State::Removed:
            // Without its folder the note cannot be written back: the save fails as any other
            // (and what it holds is kept for recovery).
            if (pf::Storage::isFolder(DevicePath(path).parent().toString()) &&
                pf::Prompts::messageBox(
                    QStringLiteral("Another program removed the note:\n%1\nSave it again?")
                        .arg(path),
                    pf::MessageButtons::YesNo, pf::MessageIcon::Question, this) != pf::IdYes)
                return false;
            break;
        case NoteFingerprint::State::Unchanged:
            break;
        }
    }
    NoteFingerprint written;
    int failed = 0;
    // Looked at again right before the rename: another program's change made since the look
    // above is not written over either.
    if (!NoteFile::write(path, *editor_, NoteFile::Write::Replacing, &written, &failed,
                         guarded ? &*held_ : nullptr)) {
        if (failed == ECANCELED)
            return saveConflictCopy(path);
        // With `error` asked for, the caller says it, once it knows what became of the edits.
        if (error)
            *error = failed;
        else
            tellFailure("Could not save Note", this);
        return false;
    }
    if (CQuilleryDoc* document = doc())
        document->NotesChanged({path});
    holdNote(path);
    held_ = written;
    heldPath_ = path;
    return true;
}

QString CNotesPreview::ConflictCopyPath(const QString& path, const pf::LocalTime& time) {
    const DevicePath note(path);
    QString base = note.lastComponent();
    if (IsNote(base))
        base.chop(NoteExtension.size());
    const QString when = QString::asprintf("%04d-%02d-%02d %02d-%02d-%02d", time.year, time.month,
                                           time.day, time.hour, time.minute, time.second);
    // The note's name is shortened, never the time: room is left for a counter up to "(999)".
    const QString stamped = FittedName(base, QStringLiteral(" (conflict ") + when + u')',
                                       MaxNameBytes - NoteExtension.size() - 5);
    return UniquePath(note.parent(), stamped, NoteExtension);
}

bool CNotesPreview::followRenamed() {
    if (!held_ || heldPath_ != currentPath_)
        return false;
    const std::optional<QString> renamed = held_->renamedBeside(currentPath_);
    if (!renamed)
        return false;
    const QString from = currentPath_;
    holdNote(*renamed);
    heldPath_ = *renamed;
    if (CQuilleryDoc* d = doc()) {
        if (d->ActiveFileName == from)
            d->ActiveFileName = *renamed;
        d->Marked.follow(DevicePath(from), DevicePath(*renamed));
        d->RenamedFromPath = from;
        d->updateAllViews(this, HINT_NOTE_RENAMED_OUTSIDE);
        d->NotesChanged({from, *renamed});
    }
    return true;
}

bool CNotesPreview::saveConflictCopy(const QString& path) {
    // Never written over: should the name be taken between choosing and writing, nothing is
    // replaced and the save fails as any other.
    const QString copy = ConflictCopyPath(path, pf::Clock::now());
    NoteFingerprint written;
    if (!NoteFile::write(copy, *editor_, NoteFile::Write::NeverReplacing, &written)) {
        tellFailure("Could not save Note", this);
        return false;
    }
    holdNote(copy);
    held_ = written;
    heldPath_ = copy;
    pf::Prompts::messageBox(QStringLiteral("Another program changed the note:\n%1\nYour version "
                                           "was saved beside it as:\n%2")
                                .arg(path, copy),
                            pf::MessageButtons::Ok, pf::MessageIcon::Warning, this);
    return true;
}

void CNotesPreview::CheckOutsideChange() {
    if (!editor_ || !held_ || currentPath_.isEmpty() || heldPath_ != currentPath_)
        return;
    // Nothing changes under a question waiting for its answer: look again afterwards.
    if (pf::Prompts::isShowing()) {
        QTimer::singleShot(pf::FileWatcher::FoldMs, this, &CNotesPreview::CheckOutsideChange);
        return;
    }
    switch (held_->stateOf(currentPath_)) {
    case NoteFingerprint::State::Unchanged:
        break;
    case NoteFingerprint::State::Removed:
        if (!removedOutside_ && !followRenamed()) {
            removedOutside_ = true;
            editor_->setModified(true);
            pf::Prompts::messageBox(
                QStringLiteral("Another program removed the note:\n%1\nIts content is kept "
                               "here, unsaved.")
                    .arg(currentPath_),
                pf::MessageButtons::Ok, pf::MessageIcon::Warning, this);
        }
        break;
    case NoteFingerprint::State::Changed:
        // Unsaved edits stay: their save goes to a conflict copy.
        if (!editor_->isModified())
            reloadKeepingView();
        break;
    }
}

void CNotesPreview::reloadKeepingView() {
    pf::ink::InkEditor* fresh = pf::ink::InkEditor::create(this);
    if (!fresh)
        return;
    fresh->hide();
    NoteFingerprint loaded;
    // A file caught half written does not read whole: the next change notice tries again.
    if (!NoteFile::read(currentPath_, fresh, &loaded)) {
        delete fresh;
        return;
    }
    fresh->setZoom(editor_->zoom());
    fresh->setView(editor_->view());
    fresh->setInkMode(editor_->inkMode());
    fresh->setGeometry(rect());
    const int scrolled = editor_->verticalScrollBar()->value();
    const bool focused = editor_->hasFocus();
    delete editor_.data();
    editor_ = fresh;
    editor_->show();
    editor_->verticalScrollBar()->setValue(scrolled);
    editor_->setModified(false);
    if (focused)
        editor_->setFocus();
    held_ = loaded;
}

bool CNotesPreview::SaveIfModified(bool allowNaming) {
    // Each way out below leaves nothing unsaved behind, so the snapshot goes, except when
    // what could not be saved could not be kept either: then the snapshot keeps it.
    if (!editor_ || !editor_->isModified() || currentPath_.size() <= MinSavablePath) {
        snapshots_.discard();
        return true;
    }
    if (allowNaming)
        nameAfterFirstLine();
    const CQuilleryDoc* d = doc();
    // Nobody to ask: the note is left as it was and the edits become a recovery copy.
    if (d->Unattended && !d->AutoSave) {
        if (NoteRecovery::keep(currentPath_, *editor_))
            snapshots_.discard();
        return true;
    }
    const bool save =
        d->AutoSave || pf::Prompts::messageBox(QStringLiteral("Save Note:\n") + currentPath_,
                                               pf::MessageButtons::YesNo, pf::MessageIcon::Question,
                                               this) == pf::IdYes;
    int error = 0;
    if (!save || saveNote(currentPath_, &error) || !editor_) {
        snapshots_.discard();
        return true;
    }
    // The editor is replaced or let go after this: keep what could not be saved, then say
    // why the save failed and where the copy went.
    const std::optional<std::filesystem::path> copy = NoteRecovery::keep(currentPath_, *editor_);
    if (copy)
        snapshots_.discard();
    // Unattended, nobody reads a message or could answer for the edits: the snapshot has them.
    if (d->Unattended)
        return true;
    // The note is named: a new note may have just been named after its first line.
    QString text = QStringLiteral("Could not save Note");
    if (error)
        text += QStringLiteral(": ") + FailureReason::of(error);
    text += QStringLiteral(".\n") + currentPath_ + u'\n';
    if (copy)
        text +=
            QStringLiteral("A copy of it was kept in ") + QString::fromStdString(copy->string());
    else
        text += QStringLiteral("No copy of it could be kept either: the note stays open with "
                               "its changes.");
    pf::Prompts::messageBox(text, pf::MessageButtons::Ok, pf::MessageIcon::Warning, this);
    return copy.has_value();
}

void CNotesPreview::holdOn() {
    // The tree keeps its selection and the document its active note: this one.
    CQuilleryDoc* d = doc();
    d->ActiveFileName = currentPath_;
    d->NoteHeld = true;
}

std::optional<NoteSnapshot> CNotesPreview::UnsavedEdits() const {
    if (!editor_ || !editor_->isModified() || currentPath_.size() <= MinSavablePath)
        return std::nullopt;
    std::optional<QByteArray> bytes = NoteFile::bytes(*editor_);
    if (!bytes)
        return std::nullopt;
    return NoteSnapshot{currentPath_, std::move(*bytes)};
}

void CNotesPreview::SaveNow() {
    if (currentPath_.size() <= MinSavablePath)
        return;
    // The first save of a new note is the one that names it.
    nameAfterFirstLine();
    if (SaveNote(currentPath_)) {
        editor_->setModified(false);
        snapshots_.discard();
    }
}

QString CNotesPreview::GetFirstLine() const {
    if (!editor_ || editor_->textLength() == 0)
        return {};
    return FirstLineName::fromText(editor_->text(FirstLineName::MaxChars + 1));
}

void CNotesPreview::ResetForNewNote() {
    replaceEditor();
    if (!editor_)
        return;
    const CQuilleryDoc* d = doc();
    editor_->setPageStyle(NewNoteSettings::PageStyleFromIndex(d->NewNotePageStyle));
    editor_->setZoom(NewNoteSettings::ZoomFromText(d->NewNoteZoom));
    // The new note's page is as wide as the pane shows it; its text wraps there from now on.
    editor_->fitPageWidthToView();
    const NewNoteSettings::ViewType view = NewNoteSettings::ViewFromText(d->NewNoteViewType);
    editor_->setView(view.view);
    if (view.inkMode)
        editor_->setInkMode(*view.inkMode);
    editor_->setModified(false);
}

void CNotesPreview::nameAfterFirstLine() {
    CQuilleryDoc* d = doc();
    if (!isNewNote_ || !d->FirstLineAsNoteName)
        return;
    const QString line = GetFirstLine();
    if (line.isEmpty())
        return;
    const QString named = FirstLineName::pathFor(currentPath_, line);
    if (named.isEmpty())
        return;
    // A note that stays open stays the active note under its new name.
    if (d->ActiveFileName == currentPath_)
        d->ActiveFileName = named;
    currentPath_ = named;
    d->NamedNotePath = named;
    d->updateAllViews(nullptr, HINT_NOTE_NAMED);
    isNewNote_ = false;
}

void CNotesPreview::applyPreviewZoom() {
    const QString& zoom = doc()->PreviewNoteZoom;
    if (NewNoteSettings::IsNoZoom(zoom) || !editor_)
        return;
    editor_->setZoom(NewNoteSettings::ZoomFromText(zoom));
    editor_->setModified(false);
}

void CNotesPreview::replaceEditor() {
    delete editor_.data();
    editor_ = pf::ink::InkEditor::create(this);
    if (!editor_) {
        tellFailure("Could not Init RichInk", this);
        return;
    }
    editor_->setGeometry(rect());
    editor_->show();
    connect(editor_, &pf::ink::InkEditor::edited, this, [this] { snapshots_.edited(); });
}

void CNotesPreview::focusEditor() {
    if (editor_)
        editor_->setFocus();
}

void CNotesPreview::holdNote(const QString& path) {
    currentPath_ = path;
    removedOutside_ = false;
    watcher_.watch(path);
    if (editor_)
        editor_->setReadOnly(false);
    if (pf::FrameWindow* frame = document() ? document()->frame() : nullptr)
        frame->setWindowTitle(TitleFor(path));
}

void CNotesPreview::holdNoNote() {
    currentPath_.clear();
    removedOutside_ = false;
    held_.reset();
    heldPath_.clear();
    watcher_.watch({});
    isNewNote_ = false;
    if (editor_)
        editor_->setReadOnly(true, QString::fromLatin1(NoNoteText));
    if (pf::FrameWindow* frame = document() ? document()->frame() : nullptr)
        frame->setWindowTitle(frame->createdTitle());
}

QString CNotesPreview::TitleFor(const QString& path) {
    return QStringLiteral("QX-") + DevicePath(path).lastComponent();
}

void CNotesPreview::resizeEvent(QResizeEvent* event) {
    pf::View::resizeEvent(event);
    if (editor_)
        editor_->setGeometry(rect());
}
