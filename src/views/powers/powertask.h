#pragma once

// One host task of a reader-power page: the page shows itself busy while the
// task runs, and tells why it failed. Nothing of the page is touched once it
// is gone; the work itself runs on to its end.

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class StoryStore;
class TroubleLine;

struct PowerTask {
    // The page or editor the task belongs to.
    QPointer<QObject> page;
    // Called with true before the work starts and with false once it ended,
    // either way; none: the page keeps its busy state itself.
    std::function<void(bool)> busy = {};
    // The problem line a failure is told on (a child of the page)…
    TroubleLine* line = nullptr;
    // …or, instead, how the page words it itself.
    std::function<void(const QString&)> tell = {};
    // The store a refused key of the page's own calls goes to (which signs
    // the reader out); a page whose work calls the host itself, not through
    // the store, must give it.
    StoryStore* store = nullptr;
};

// Runs `work` as `task` says; true when it ended without an error.
QCoro::Task<bool> runPowerTask(PowerTask task, std::function<QCoro::Task<>()> work);
