#pragma once

// The story notes sheet: the notes the writer reads before every passage,
// edited with a recovery copy (written after the first load, after a pause
// in typing (RecoveryCopy) and when the sheet closes without a successful
// save) and saved as a settings change that carries only the trimmed notes.
// Before saving it reads the story's notes again: when they changed since the
// sheet opened (in another window, say) nothing is saved; the notes there now
// show beside the reader's, and a second Save, once seen, saves over them.
// Notes typed while a save is on its way stay to be saved in turn.
// Notes recovered from a copy made against notes that changed since show the
// notes now beside them as the sheet opens; a copy the reader never typed in
// gives way to the notes now.
// Until the reader types, the sheet follows the notes of each newer story
// the store reads (a save made in another window).

#include "drafting/editsession.h"
#include "pastedtext.h"
#include "sheets/sheet.h"
#include "wirefields.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class ChangedElsewhere;
class Disclosure;
class EmberButton;
class InkLabel;
class QPlainTextEdit;
class RecoveryCopy;
class StoryStore;

class StoryNotesEditorView : public Sheet
{
    Q_OBJECT
public:
    // The recovery copy: {"text"}, required, and {"opened"}: the notes the
    // edits were made against (copies written before it was kept lack it).
    struct NotesDraft {
        QString text;
        std::optional<QString> opened = {};
        static constexpr auto wireFields()
        {
            using T = NotesDraft;
            return wire::fields(wire::required("text", &T::text), wire::optional("opened", &T::opened));
        }
    };

    StoryNotesEditorView(StoryStore& store, QString storyID, QString current,
                         QWidget* parent = nullptr);
    ~StoryNotesEditorView() override;

    QString notes() const;
    bool isLoaded() const { return m_loaded; }
    bool wasRecovered() const { return m_recovered; }
    bool canSave() const;
    // Whether the trimmed notes can be saved over the trimmed current ones.
    static bool canSave(bool loaded, const QString& notes, const QString& current,
                        bool settingsBusy);

    QPlainTextEdit* field() const { return m_field; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* doneButton() const { return m_done; }
    // The notes the story holds now, shown while they differ from the ones
    // this sheet started from; none while hidden.
    std::optional<QString> theirs() const;
    EmberButton* useTheirsButton() const { return m_useTheirs; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void firstLoad();
    // A newer story the store adopted: untouched notes take its notes.
    void follow();
    void refresh();
    static QCoro::Task<> save(QPointer<StoryNotesEditorView> self);

    StoryStore& m_store;
    QString m_storyID;
    // The story's notes as this sheet opened (or as last seen or saved).
    EditSession<QString> m_session;
    QString current() const { return m_session.opened().value_or(QString()); }
    bool m_loaded = false;
    bool m_recovered = false;
    bool m_savedOK = false;
    bool m_checking = false;
    QString m_saveProblem;
    QString m_saveDetail;
    PlainTextEditor* m_field;
    InkLabel* m_recoveredLine;
    InkLabel* m_problemLine;
    InkLabel* m_problemDetail;
    Disclosure* m_problemDetailBox;
    EmberButton* m_save;
    EmberButton* m_done;
    ChangedElsewhere* m_theirsBlock;
    EmberButton* m_useTheirs;
    RecoveryCopy* m_copy;
};
