#pragma once

// The sheet in which the reader rewrites one written version of a passage by
// hand, holding the version as it opened in an editing session (EditSession).
// Before a save it reads the version again: one changed elsewhere since the
// sheet opened is not saved over unseen (ChangedElsewhere), one gone from the
// story is said to be gone, and one that holds the reader's text already (a
// save whose answer never came) is saved, not sent again; a save whose answer
// failed reads it once more for the same reason. Nor is a version changed
// since the edits of a recovery copy were made saved over: the version as
// it is now shows beside them when the sheet opens, and a copy the reader
// never typed in gives way to it. The text is kept as a recovery copy under the version's id when the
// sheet opens, after each pause in typing and when it closes (RecoveryCopy),
// so an unsaved edit survives a closed sheet, a quit or a crash and comes
// back (with a note) the next time that version is opened. Save hands the text to the store, which
// has the host keep it as the reader's version and drop what follows; only a save the host took
// removes the copy, and text typed while that save was on its way stays to be saved in turn.

#include "drafting/editsession.h"
#include "passageactions.h"
#include "pastedtext.h"
#include "sheets/sheet.h"
#include "wirecodec.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class ChangedElsewhere;
class InkLabel;
class QPlainTextEdit;
class EmberButton;
class QPushButton;
class RecoveryCopy;
class StoryStore;

// The recovery copy: {"text"}, required, and {"opened"}: the version's text
// the edits were made against (copies written before it was kept lack it).
struct PassageDraft {
    QString text;
    std::optional<QString> opened = {};

    static constexpr auto wireFields()
    {
        using T = PassageDraft;
        return std::tuple{wire::required("text", &T::text), wire::optional("opened", &T::opened)};
    }
    friend bool operator==(const PassageDraft&, const PassageDraft&) = default;
};

class PassageEditorView : public Sheet
{
    Q_OBJECT
public:
    PassageEditorView(StoryStore& store, PassageEdit edit, QWidget* parent = nullptr);
    ~PassageEditorView() override;

    static constexpr const char* savedNote =
        "Recovered your unsaved edits. They are not saved yet.";
    static constexpr const char* saveFailure =
        "The passage could not be saved. Your edits are still here.";
    static constexpr const char* removedElsewhere =
        "This passage was removed elsewhere. Your edits are still here.";

    // Save is possible for a text that is not blank, differs from the
    // version's once both are trimmed, and while no edit is being saved.
    static bool canSave(const QString& text, const QString& original, bool editing);
    // Characters as the reader sees them (grapheme clusters), blanks and line breaks included.
    static int characterCount(const QString& text);

    const PassageEdit& edit() const { return m_edit; }
    QString text() const;
    bool isRecovered() const { return m_recovered; }
    QPlainTextEdit* editor() const { return m_editor; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* cancelButton() const { return m_cancel; }
    InkLabel* countLabel() const { return m_count; }
    // The version as changed elsewhere, while shown beside the reader's text.
    ChangedElsewhere* changedElsewhere() const { return m_theirs; }
    bool isSaving() const { return m_saving; }

    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void textChanged();
    void refresh();
    void setSaveProblem(QString problem);
    // The version's text as the sheet opened it, or as last seen or saved.
    QString opened() const { return m_session.opened().value_or(QString()); }
    static QCoro::Task<> runSave(QPointer<PassageEditorView> self, QPointer<StoryStore> store,
                                 QString variantID, QString text);

    StoryStore& m_store;
    PassageEdit m_edit;
    EditSession<QString> m_session;
    bool m_loaded = false;
    bool m_recovered = false;
    bool m_saving = false;
    QString m_saveProblem;
    PlainTextEditor* m_editor;
    InkLabel* m_recoveredLabel;
    InkLabel* m_problemLabel;
    InkLabel* m_count;
    EmberButton* m_cancel;
    EmberButton* m_save;
    RecoveryCopy* m_copy;
    ChangedElsewhere* m_theirs;
};
