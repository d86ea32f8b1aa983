#include "powers/powertask.h"

#include "powers/authorpage.h"
#include "powers/powerscontext.h"

QCoro::Task<bool> runPowerTask(PowerTask task, std::function<QCoro::Task<>()> work)
{
    if (task.busy)
        task.busy(true);
    bool succeeded = false;
    try {
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> working = work();
        co_await std::move(working);
        succeeded = true;
    } catch (...) {
        if (task.page) {
            const QString text = userText(std::current_exception());
            if (task.tell)
                task.tell(text);
            else if (task.line)
                task.line->setTrouble(text);
        }
    }
    if (task.page && task.busy)
        task.busy(false);
    co_return succeeded;
}
