#pragma once

// The saved-item editor, a sheet of its own over the reader-power sheet: kind,
// name, text, private note and pin of one draft, saved to the host as a new
// item (POST) or an edit (PATCH). It follows the editing rule (EditSession):
// before a save it reads the story again, and saves nothing over an item
// changed or removed elsewhere since it opened, nor a second copy of a new
// item the host already made from an answer that never came. While it saves
// the sheet cannot be closed; while it holds changes, Escape, Cancel and the
// close button ask the one discard question, an alert that takes the
// keyboard. The changes are kept as a recovery copy while the reader types
// (and when the session ends), by the item's identity, and come back the
// next time the same item (or a new one from the same passage) is edited.

#include "drafting/editsession.h"
#include "powers/keepdraft.h"
#include "story.h"
#include "sheets/sheet.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class Announcer;
class ChangedElsewhere;
class RecoveryCopy;
class EmberButton;
class InkField;
class QAbstractButton;
class ToggleSwitch;
class QComboBox;
class StoryStore;
class TroubleLine;

class NativeKeepsakeEditor : public Sheet
{
    Q_OBJECT
public:
    NativeKeepsakeEditor(StoryStore& store, NativeKeepDraft draft, QWidget* parent);
    ~NativeKeepsakeEditor() override;

    const NativeKeepDraft& draft() const { return m_draft; }
    bool isChanged() const { return m_draft != m_original; }
    bool isSavable() const;
    bool isBusy() const { return m_busy; }
    bool confirmsDiscard() const { return m_confirmsDiscard; }
    // The changes came back from a session that ended with them unsaved.
    bool wasRecovered() const { return m_wasRecovered; }

    QCoro::Task<> save();
    QCoro::Task<> refreshStory();
    void cancel();

    QComboBox* kindPicker() const { return m_kind; }
    InkField* titleField() const { return m_title; }
    InkField* textField() const { return m_text; }
    InkField* noteField() const { return m_note; }
    ToggleSwitch* pinBox() const { return m_pinned; }
    QAbstractButton* saveButton() const;
    QAbstractButton* cancelButton() const;
    QWidget* discardPanel() const { return m_discardPanel; }
    TroubleLine* troubleLine() const { return m_trouble; }
    QAbstractButton* refreshButton() const;
    // The item as changed elsewhere, shown after a refresh beside the draft.
    ChangedElsewhere* changedElsewhere() const { return m_theirs; }
    // The key of this item's recovery copy (by the item's id, or the
    // passage of a new one).
    QString copyKey() const { return m_session.copyKey(QStringLiteral("keepsake")); }
    // Where the discard question is told (tests record it).
    void setAnnouncer(Announcer* announcer) { m_announcer = announcer; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void setTrouble(const QString& text);
    // The kept changes of an ended session, taken into the fields.
    void restoreKept();
    // The draft's values into the fields.
    void showDraft();
    // Writes the recovery copy (in the background when `told` is given).
    bool keepChanges(std::function<void(bool)> told);
    void dropKept();
    // Shows the discard question and gives it the keyboard.
    void askDiscard();
    // The item as the host holds it in `story`, found by identity (for a new
    // one: an item made since the editor opened that holds what was sent).
    std::optional<NativeKeepDraft> itemIn(const Domain::Story& story, const NativeKeepDraft& mine) const;
    // The story as the host holds it now; none when it could not be read (told).
    QCoro::Task<std::optional<Domain::Story>> readStory(bool tells);
    // What the host's copy `now` means before a save; true when the save goes ahead.
    bool goesAhead(HostCopy::Now found, const std::optional<NativeKeepDraft>& now);
    void saved();

    StoryStore& m_store;
    NativeKeepDraft m_draft;
    const NativeKeepDraft m_original;
    bool m_busy = false;
    bool m_confirmsDiscard = false;
    bool m_wasRecovered = false;
    QString m_storyID;
    EditSession<NativeKeepDraft> m_session;
    // The story's items when the editor opened: a new item made since is the
    // reader's own when it holds what they sent.
    QStringList m_itemsOpened;
    RecoveryCopy* m_copy = nullptr;
    Announcer* m_announcer = nullptr;
    std::unique_ptr<Announcer> m_ownAnnouncer;
    QWidget* m_keepEditing = nullptr;
    QWidget* m_recoveredLine;
    QWidget* m_content;
    QComboBox* m_kind;
    InkField* m_title;
    InkField* m_text;
    InkField* m_note;
    ToggleSwitch* m_pinned;
    QAbstractButton* m_save;
    QAbstractButton* m_cancel;
    QWidget* m_discardPanel;
    TroubleLine* m_trouble;
    QWidget* m_troubleBlock;
    EmberButton* m_refresh;
    ChangedElsewhere* m_theirs;
    std::optional<NativeKeepDraft> m_elsewhere;
};

// Shows the editor for `draft` over `parent`, replacing an editor of another
// draft; an editor of the same draft stays. Returns the editor shown.
NativeKeepsakeEditor* presentKeepsakeEditor(StoryStore& store, NativeKeepDraft draft,
                                            QWidget* parent, QPointer<NativeKeepsakeEditor>& shown);
