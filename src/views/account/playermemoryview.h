#pragma once

// Player memory: the reader's preferences that the story host uses across
// all of their stories. The switch is written to the host at once; the three
// texts are a draft written only by a save, and an unsaved draft is guarded
// against being closed or reloaded away without a confirmation.
//
// It is the content of the account screen's player-memory dialog and talks
// to the host with the client it is handed; a refused key goes to the store,
// which signs the reader out. One `busy` flag guards every request; while
// busy or dirty the dialog ignores Escape and close, and only "Done" or
// "Discard changes" close it. No host error text is shown.
//
// A save follows the editing rule of every editor (EditSession): it reads the
// memory first and saves nothing over texts changed elsewhere (they show
// beside the draft, and a second Save goes over them once seen); texts the
// host holds already, from a save whose answer never came, are the reader's
// save and are not sent again, and a save whose answer failed reads the
// memory once more for the same reason.
//
// Unsaved texts are kept as a recovery copy for the same reader, as every
// editor keeps its text (after a pause in typing, and at once when the
// session ends), and only while they differ from the saved memory: the next
// opening by that reader finds them over the memory it reads, with the
// memory beside them when it changed meanwhile. A save, a clear or "Discard
// changes" removes the copy.

#include "canceltoken.h"
#include "drafting/editsession.h"
#include "playermemoryrecord.h"
#include "storyclientapi.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class ChangedElsewhere;
class EmberButton;
class InkLabel;
class ToggleSwitch;

class PlainTextEditor;
class RecoveryCopy;
class StoryStore;

class PlayerMemoryView : public QWidget
{
    Q_OBJECT
public:
    PlayerMemoryView(StoryStore& store, std::shared_ptr<StoryClientApi> client, QWidget* parent = nullptr);
    ~PlayerMemoryView() override;

    // User-perceived characters, spaces and line breaks included.
    static qsizetype characterCount(const QString& text);
    // Preferences and learned at most 6,000 characters each, about at most 12,000.
    static bool withinLimits(const HostAPI::PlayerMemoryRecord& record);

    const HostAPI::PlayerMemoryRecord& memory() const { return m_memory; }
    const HostAPI::PlayerMemoryRecord& savedMemory() const { return m_saved; }
    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    bool isDirty() const;
    const std::optional<QString>& problem() const { return m_problem; }
    const QString& message() const { return m_message; }
    QMessageBox* confirmation() const { return m_confirmation; }
    // The memory as changed elsewhere, shown beside the draft after a Save found it.
    ChangedElsewhere* changedElsewhere() const { return m_theirs; }

    QCoro::Task<> load();
    QCoro::Task<> switchTo(bool enabled);
    QCoro::Task<> save(bool clear);
    void done();
    void reload();
    // Shows a record as though the host had just answered it (the design sheets).
    void showRecord(const HostAPI::PlayerMemoryRecord& record);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);
    void closeSheet();
    void confirmDiscard(bool reload);
    void confirmClear();
    void adopt(const HostAPI::PlayerMemoryRecord& record);
    // The reader's unsaved texts of an earlier opening, over the memory just read.
    void restoreCopy(const HostAPI::PlayerMemoryRecord& record);
    // The recovery copy goes: saved, cleared or discarded.
    void forgetCopy();
    // The host holds `record` as the reader's save: shown, with `message`.
    void savedAs(const HostAPI::PlayerMemoryRecord& record, const QString& message);

    StoryStore& m_store;
    std::shared_ptr<StoryClientApi> m_client;
    RecoveryCopy* m_copy;
    CancelToken m_appearing;
    HostAPI::PlayerMemoryRecord m_memory;
    HostAPI::PlayerMemoryRecord m_saved;
    // The texts as the host held them when read (or as last seen or saved):
    // what a save may replace.
    EditSession<HostAPI::PlayerMemoryRecord> m_session;
    bool m_loaded = false;
    bool m_busy = false;
    std::optional<QString> m_problem;
    QString m_message;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QWidget> m_guarded;

    EmberButton* m_done;
    EmberButton* m_saveToolbar;
    QWidget* m_content;
    QWidget* m_progress;
    InkLabel* m_progressLabel;
    InkLabel* m_unsaved;
    InkLabel* m_status;
    QWidget* m_problemBlock;
    InkLabel* m_problemLabel;
    QWidget* m_loadedBlock;
    ToggleSwitch* m_switch;
    PlainTextEditor* m_preferences;
    PlainTextEditor* m_about;
    PlainTextEditor* m_learned;
    ChangedElsewhere* m_theirs;
};
