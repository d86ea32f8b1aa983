#pragma once

// The sheet in which the reader edits the story memory, whole or one section.
// The text is kept as a recovery copy (with the revision the edit began
// from) when the sheet opens, after each pause in typing and when it closes,
// so unsaved text survives closing the sheet, a crash or a restart;
// a copy of the same revision is restored when the same edit opens again.
// Save sends the whole new document (a section spliced back into exactly its
// lines) with the snapshot's revision. When the memory changed meanwhile (in
// another window, say) the save is refused: the reader's text stays, and
// "Refresh memory, keep my draft" reads the memory again and shows what the
// section holds now beside it, to merge or save over. A copy left from an
// older memory comes back the same way. While saving, or while it holds
// unsaved text, Escape and closing the window do nothing; Cancel asks first.
// Until the reader types, the sheet follows the memory of each newer story
// revision the store learns of (a save made in another window, say).

#include "common/hostcall.h"
#include "inspector/memoryedit.h"
#include "pastedtext.h"
#include "sheets/sheet.h"
#include "wirefields.h"

#include <QCoroTask>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <optional>

class EmberButton;
class InkLabel;
class QMessageBox;
class QPlainTextEdit;
class RecoveryCopy;
class StoryStore;

class MemoryDocumentEditor : public Sheet
{
    Q_OBJECT
public:
    // The recovery copy: all three keys are required.
    struct MemoryDraft {
        QString text;
        qint64 revision = 0;
        QString title;

        static constexpr auto wireFields()
        {
            using T = MemoryDraft;
            return wire::fields(wire::required("text", &T::text),
                                wire::required("revision", &T::revision),
                                wire::required("title", &T::title));
        }
    };
    using Saved = std::function<void(HostAPI::StoryMemoryResponse)>;

    MemoryDocumentEditor(StoryStore& store, QString storyID, MemoryEdit edit, Saved saved,
                         QWidget* parent = nullptr);
    ~MemoryDocumentEditor() override;

    const MemoryEdit& edit() const { return m_edit; }
    QString draft() const;
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    bool wasRecovered() const { return m_recovered; }
    bool hasRecoverableCopy() const { return m_recoverableCopy; }
    const std::optional<QString>& trouble() const { return m_trouble; }
    // Whether the trouble is a failure (shown in the error tint).
    bool troubleIsFailure() const { return m_troubleIsFailure; }
    // The last save was refused because the memory changed since it was read.
    bool hasConflict() const { return m_conflict; }
    // What the edited text reads as in the memory now, while shown beside the
    // reader's own text.
    std::optional<QString> current() const;
    // The document Save would send for `draft`.
    static QString document(const MemoryEdit& edit, const QString& draft);

    QPlainTextEdit* field() const { return m_field; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* cancelButton() const { return m_cancel; }
    EmberButton* refreshButton() const { return m_refresh; }
    QMessageBox* confirmation() const { return m_confirm; }
    // "Close without saving?" while it is asked.
    QMessageBox* closeQuestion() const { return m_closeQuestion; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool holdsOpen() const;
    void firstLoad();
    void refresh();
    void confirmClear();
    void askBeforeClosing();
    void setTrouble(std::optional<QString> text, bool failure);
    // Shows what the edited text reads as in the memory now (none: hides it).
    void showCurrent(const std::optional<QString>& text);
    static QCoro::Task<> save(QPointer<MemoryDocumentEditor> self);
    static QCoro::Task<> refreshMemory(QPointer<MemoryDocumentEditor> self);
    // Neither typed in, saving, refreshing nor in conflict: the text shown is the host's.
    bool isUntouched() const;
    // A newer story revision: an untouched editor reads the memory and shows it.
    void follow();
    static QCoro::Task<> followMemory(QPointer<MemoryDocumentEditor> self);
    // The edit re-based on a newer memory: the same section found again by
    // its title and place among sections of that title (appended when gone).
    static MemoryEdit rebased(const MemoryEdit& edit, HostAPI::StoryMemoryResponse memory);

    StoryStore& m_store;
    QString m_storyID;
    MemoryEdit m_edit;
    Saved m_saved;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_recovered = false;
    bool m_recoverableCopy = false;
    bool m_savedOK = false;
    bool m_conflict = false;
    bool m_refreshing = false;
    bool m_following = false;
    // The background read of a newer memory: cancelled when the editor closes.
    HostCall m_followCall;
    qint64 m_storyRevision = 0;
    bool m_troubleIsFailure = false;
    std::optional<QString> m_trouble;
    PlainTextEditor* m_field;
    InkLabel* m_recoveryError;
    InkLabel* m_troubleLine;
    EmberButton* m_save;
    EmberButton* m_cancel;
    EmberButton* m_refresh;
    QWidget* m_currentBlock;
    QPlainTextEdit* m_current;
    QPointer<QMessageBox> m_confirm;
    QPointer<QMessageBox> m_closeQuestion;
    RecoveryCopy* m_copy;
};
