#pragma once

// The end of a poll that stops on its own. Its field is emptied only while
// it still holds this poll's own handle and the poll was not cancelled: a
// cancelled poll leaves the field to whoever cancelled it, who may already
// have started the next one there.

#include "taskhandle.h"

inline void endOwnPoll(std::optional<TaskHandle>& field, const TaskHandle& handle)
{
    if (!handle.isCancelled() && holdsTask(field, handle))
        field.reset();
}
