#pragma once

// The saved-item editor, a sheet of its own over the reader-power sheet: kind,
// name, text, private note and pin of one draft, saved to the host as a new
// item (POST) or an edit (PATCH). While it saves or holds changes the sheet
// ignores Escape and the close button; Cancel then asks before discarding.
// Changes left open when the session ends are kept for the same reader and
// come back the next time the same item (or a new one from the same
// passage) is edited.

#include "powers/keepdraft.h"
#include "sheets/sheet.h"

#include <QCoroTask>
#include <QDialog>

class ChangedElsewhere;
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
    void keepChanges();
    void dropKept();

    StoryStore& m_store;
    NativeKeepDraft m_draft;
    const NativeKeepDraft m_original;
    bool m_busy = false;
    bool m_confirmsDiscard = false;
    bool m_wasRecovered = false;
    QString m_storyID;
    QString m_keptKey;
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
