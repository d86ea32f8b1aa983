#pragma once

// The helper conversation about the open story. The store owns one for its
// whole life and starts it afresh when a story opens, a vanished story closes
// or another access key is adopted. It makes no request of its own: the
// answer stream, the saved conversation and the re-read story are handed in.

#include "helper/helperexchange.h"
#include "helperevent.h"
#include "helperthread.h"
#include "storyclient.h"
#include "taskhandle.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class StoryHelper final : public QObject
{
    Q_OBJECT
public:
    // Re-reads the open story on the main thread; none when there is none.
    using Reload = std::function<QCoro::Task<std::optional<Domain::Story>>()>;
    // Starts the host's answer to the (trimmed) question.
    using Open =
        std::function<QCoro::Task<StoryClient::HelperStream>(QString question, CancelToken cancel)>;
    // The stored conversation of one story.
    using Fetch = std::function<QCoro::Task<QList<HostAPI::HelperRecord>>()>;

    explicit StoryHelper(QObject* parent = nullptr);
    ~StoryHelper() override;

    const QList<HelperExchange>& exchanges() const { return m_exchanges; }
    const HelperExchange* exchange(const QUuid& id) const;
    // The passage the helper proposes to remove, waiting for the reader.
    const std::optional<HelperEraseProposal>& removal() const { return m_removal; }
    void setRemoval(std::optional<HelperEraseProposal> removal);
    // The story whose conversation is loaded, being loaded or was cleared.
    const std::optional<QString>& loadedStoryID() const { return m_loadedStoryID; }
    void setLoadedStoryID(std::optional<QString> storyID);
    bool isLoading() const { return m_isLoading; }
    // The last exchange is still being answered.
    bool isRunning() const;
    // Raised by every reset: answers of an earlier conversation are dropped.
    quint64 epoch() const { return m_epoch; }

    // Appends a running exchange and answers it in a task of its own; a blank
    // question, or one asked while an answer runs, is dropped.
    void ask(QString question, Domain::Story story, Reload reload, Open open);
    // Loads the story's stored conversation once until the next reset, before
    // the exchanges already there. A failure is dropped.
    QCoro::Task<> load(QString storyID, Fetch fetch);
    // Starts afresh: a new epoch, the running task cancelled, nothing kept.
    void reset();
    // Ends the running answer as stopped.
    void stop();
    // The proposed passage was removed.
    void removalCompleted();

    // The text of an answer that failed with `error`.
    static QString sentence(const std::exception_ptr& error);

signals:
    void exchangesChanged();
    void removalChanged();
    void loadedStoryIDChanged();
    void isLoadingChanged();

private:
    static QCoro::Task<> answer(QPointer<StoryHelper> self, QUuid id, QString question,
                                Domain::Story before, Reload reload, Open open, TaskHandle task,
                                quint64 epoch);
    static bool alive(const QPointer<StoryHelper>& self);
    HelperExchange* find(const QUuid& id);
    // Applies a batch of the answer with one change signal; once a "done"
    // event was applied, whether it changed the story (later events are not
    // applied).
    std::optional<bool> receive(const StoryClient::HelperBatch& events, const QUuid& id);
    // One event; whether the exchange changed.
    bool apply(const HelperEvent& event, const QUuid& id);
    void settle(HelperExchange::Outcome outcome, const QUuid& id);
    void record(std::optional<HelperRepair> repair, const QUuid& id, quint64 epoch);
    void setIsLoading(bool loading);

    QList<HelperExchange> m_exchanges;
    std::optional<HelperEraseProposal> m_removal;
    std::optional<QString> m_loadedStoryID;
    bool m_isLoading = false;
    std::optional<TaskHandle> m_task;
    quint64 m_epoch = 0;
    bool m_closing = false;
};
