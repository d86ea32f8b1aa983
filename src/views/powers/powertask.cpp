/*
 * Runs a page's work as a host call, switching the page's busy state around it and telling a
 * failure through `tell` or the problem line.
 */
#include "powers/powertask.h"

#include "common/hostcall.h"

#include "powers/authorpage.h"
#include "powers/powerscontext.h"

QCoro::Task<bool> runPowerTask(PowerTask task, std::function<QCoro::Task<>()> work)
{
    if (task.busy)
        task.busy(true);
    const auto tell = [task](const std::exception_ptr& error) {
        // Checked first because `line` is a child of the page and goes with it.
        if (!task.page)
            return;
        const QString text = userText(error);
        if (task.tell)
            task.tell(text);
        else if (task.line)
            task.line->setTrouble(text);
    };
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> working = runHostCall(HostCall::Ticket(), work(), {.store = task.store, .tell = tell, .quietWhenCancelled = false});
    const bool succeeded = co_await std::move(working);
    if (task.page && task.busy)
        task.busy(false);
    co_return succeeded;
}
