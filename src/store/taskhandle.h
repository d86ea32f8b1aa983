#pragma once

// The handle of one long-lived store task (a passage stream, a poll, the undo
// timer, the connection watch): its cancel token with an identity, so that a
// task ending on its own can tell whether its field still holds it.
//
// Cancelling aborts the task's requests and wakes its pause; the task itself
// notices at its next check and stops without touching the store.

#include "canceltoken.h"

#include <QtGlobal>

#include <optional>

class TaskHandle {
public:
    TaskHandle();

    const CancelToken& token() const { return m_token; }
    void cancel() { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    quint64 id() const { return m_id; }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.m_id == b.m_id; }

private:
    CancelToken m_token;
    quint64 m_id;
};

// Cancels the handle a field holds and empties the field.
void cancelTask(std::optional<TaskHandle>& field);
// Whether `field` still holds `handle` (and not a newer task's).
bool holdsTask(const std::optional<TaskHandle>& field, const TaskHandle& handle);
