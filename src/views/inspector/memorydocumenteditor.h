#pragma once

// The sheet in which the reader edits the story memory, whole or one section.
// The text is kept as a recovery copy (with the revision the edit began
// from) when the sheet opens, after each pause in typing and when it closes,
// so unsaved text survives closing the sheet, a crash or a restart;
// a copy of the same revision is restored when the same edit opens again.
// Save sends the whole new document (a section spliced back into exactly its
// lines) with the snapshot's revision. While saving, or while it holds
// unsaved text, Escape and closing the window do nothing; Cancel closes.

#include "inspector/memoryedit.h"
#include "pastedtext.h"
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

class MemoryDocumentEditor : public QDialog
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
    // The document Save would send for `draft`.
    static QString document(const MemoryEdit& edit, const QString& draft);

    QPlainTextEdit* field() const { return m_field; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* cancelButton() const { return m_cancel; }
    QMessageBox* confirmation() const { return m_confirm; }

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
    static QCoro::Task<> save(QPointer<MemoryDocumentEditor> self);

    StoryStore& m_store;
    QString m_storyID;
    MemoryEdit m_edit;
    Saved m_saved;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_recovered = false;
    bool m_recoverableCopy = false;
    bool m_savedOK = false;
    std::optional<QString> m_trouble;
    PlainTextEditor* m_field;
    InkLabel* m_recoveryError;
    InkLabel* m_troubleLine;
    EmberButton* m_save;
    EmberButton* m_cancel;
    QPointer<QMessageBox> m_confirm;
    RecoveryCopy* m_copy;
};
