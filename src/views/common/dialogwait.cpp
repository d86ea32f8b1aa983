#include "common/dialogwait.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <coroutine>
#include <memory>

namespace {

// What the dialog left behind; shared by the dialog's connections and the
// waiting coroutine, so neither outlives it.
struct Closing {
    QString path;
    bool ended = false;
    std::coroutine_handle<> waiting;

    void end()
    {
        if (ended)
            return;
        ended = true;
        if (auto handle = std::exchange(waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

// Owns nothing: the waiting coroutine keeps the state alive.
struct Ended {
    Closing* closing;
    bool await_ready() const noexcept { return closing->ended; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { closing->waiting = handle; }
    void await_resume() const noexcept {}
};

} // namespace

namespace DialogWait {

QCoro::Task<QString> chosenFile(QFileDialog* dialog)
{
    auto closing = std::make_shared<Closing>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closing](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            closing->path = chosen.first();
        closing->end();
    });
    QObject::connect(dialog, &QObject::destroyed, [closing] { closing->end(); });
    dialog->open();
    co_await Ended{closing.get()};
    co_return closing->path;
}

} // namespace DialogWait
