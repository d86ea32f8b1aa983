#pragma once

// The helper conversation about the open story. The store owns one for its
// whole life and starts it afresh when a story opens, a vanished story closes
// or another access key is adopted.

#include "taskhandle.h"

#include <QObject>
#include <QString>

#include <optional>

class StoryHelper final : public QObject {
    Q_OBJECT
public:
    explicit StoryHelper(QObject* parent = nullptr);

    // Raised by every reset: answers of an earlier conversation are dropped.
    quint64 epoch() const { return m_epoch; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadedStoryID() const { return m_loadedStoryID; }

    // Starts afresh: a new epoch, the running task cancelled and dropped,
    // nothing loaded, not loading.
    void reset();

signals:
    void changed();

private:
    quint64 m_epoch = 0;
    std::optional<TaskHandle> m_task;
    std::optional<QString> m_loadedStoryID;
    bool m_isLoading = false;
};
