#pragma once

// The cast editor: the sheet in which the reader changes one member of the
// open story's cast (their own character, a companion that exists or is
// being added, another seeded character, or someone the writer brought in).
// It edits a copy of the dossier, taken when it is first shown, and sends the
// whole character as one cast change; the store's answer closes the sheet or
// shows the refusal line, with every edit kept; while the change is on its
// way the fields take no edits, which that answer would close over. The
// edits are kept as a recovery copy (after a pause in typing and when the
// sheet goes), by the member's identity (never its place in a list), given
// back when the same member is edited again. Before a save it reads the
// story again and finds the member there by identity (EditSession): one
// changed elsewhere since the editor opened is not saved over unseen
// (ChangedElsewhere), and one removed elsewhere is said to be so; the save
// goes to the member's place as the host holds it now. Cancel asks before
// closing over unsaved edits.

#include "characterseed.h"
#include "drafting/editsession.h"
#include "inspector/castediting.h"
#include "settingscontracts.h"

#include "wirefields.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class ChangedElsewhere;
class Disclosure;
class QMessageBox;
class RecoveryCopy;
class EmberButton;
class InkField;
class InkLabel;
class QDialog;
class SelectChip;
class StoryStore;
class TokenEditor;

class CastEditorView : public QWidget
{
    Q_OBJECT
public:
    // The recovery copy: the reader's dossier and the one it was edited from.
    struct CastDraft {
        Domain::CharacterSeed dossier;
        Domain::CharacterSeed opened;
        static constexpr auto wireFields()
        {
            using T = CastDraft;
            return wire::fields(wire::required("dossier", &T::dossier), wire::required("opened", &T::opened));
        }
    };

    CastEditorView(StoryStore& store, CastEditing editing, QDialog* sheet, QWidget* parent = nullptr);
    ~CastEditorView() override;

    // The inspector's factory for its cast sheet.
    static std::function<QWidget*(StoryStore&, const CastEditing&, QDialog*)> sheetFactory();

    const CastEditing& editing() const { return m_editing; }
    const Domain::CharacterSeed& dossier() const { return m_dossier; }
    bool isLoaded() const { return m_loaded; }
    const QString& problem() const { return m_problem; }
    QString title() const;
    Disclosure* voice() const { return m_voice; }
    TokenEditor* secrets() const { return m_secrets; }
    bool wasRecovered() const { return m_recovered; }
    bool isChecking() const { return m_checking; }
    // Edits not saved yet.
    bool isChanged() const;
    // The member as changed elsewhere, while shown beside the reader's edits.
    ChangedElsewhere* changedElsewhere() const { return m_theirs; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* cancelButton() const { return m_cancel; }
    // "Close without saving?" while it is asked.
    QMessageBox* closeQuestion() const { return m_closeQuestion; }

    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void showDossier(const Domain::CharacterSeed& dossier);
    void edited();
    void refresh();
    void setProblem(QString problem, QString detail = {});
    void askBeforeClosing();
    QCoro::Task<> send();

    StoryStore& m_store;
    QString m_storyID;
    CastEditing m_editing;
    QPointer<QDialog> m_sheet;
    Domain::CharacterSeed m_dossier;
    // The member as the host held it when last seen (what a save may
    // replace) and its identity, which keys the recovery copy.
    EditSession<Domain::CharacterSeed> m_session{QString(), Domain::CharacterSeed()};
    const Domain::CharacterSeed& opened() const { return *m_session.opened(); }
    std::optional<Domain::CharacterSeed> m_elsewhere;
    // A companion being added: the story's companions when the editor
    // opened, and those added elsewhere that the reader has been shown.
    QList<Domain::CharacterSeed> m_companionsOpened;
    QList<Domain::CharacterSeed> m_companionsSeen;
    bool m_loaded = false;
    bool m_showing = false;
    bool m_checking = false;
    bool m_recovered = false;
    bool m_savedOK = false;
    QString m_problem;
    RecoveryCopy* m_copy;
    ChangedElsewhere* m_theirs;
    InkLabel* m_recoveredLine;
    QPointer<QMessageBox> m_closeQuestion;

    EmberButton* m_cancel;
    EmberButton* m_save;
    InkLabel* m_title;
    QList<std::pair<InkField*, QString Domain::CharacterSeed::*>> m_fields;
    QList<std::pair<InkField*, QString Domain::VoiceProfile::*>> m_voiceFields;
    QList<SelectChip*> m_chips;
    TokenEditor* m_secrets;
    Disclosure* m_voice;
    InkLabel* m_error;
    InkLabel* m_errorDetail;
    Disclosure* m_errorDetailBox;
};
