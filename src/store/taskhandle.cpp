#include "taskhandle.h"

#include <utility>

namespace {
quint64 nextHandleID = 0;
}

TaskHandle::TaskHandle() : m_id(++nextHandleID) {}

void cancelTask(std::optional<TaskHandle>& field)
{
    // Empty the field first: cancelling may resume the task at once.
    std::optional<TaskHandle> handle = std::exchange(field, std::nullopt);
    if (handle)
        handle->cancel();
}

bool holdsTask(const std::optional<TaskHandle>& field, const TaskHandle& handle)
{
    return field && *field == handle;
}
