/*
 * Turns a link into a run of an external opener program and a yes or no answer. The returned
 * function looks the program up at each call, then awaits a coroutine that watches the process
 * until it ends or the watch runs out.
 */
#include "browseropener.h"

#include "signalwait.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

QCoro::Task<bool> runOpener(QString program, QUrl url, Clock* clock)
{
    // Owned by the application, not by this wait: an opener that outlasts the
    // watch keeps running until it ends on its own.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QProcess> watched(process);
    process->start();
    const qint64 until = clock->elapsedMs() + BrowserOpener::watchMs;
    while (watched && watched->state() != QProcess::NotRunning) {
        // Recomputed on every pass, so state changes do not extend the watch: a change after 40 ms
        // leaves 14960 of the 15000.
        const qint64 left = until - clock->elapsedMs();
        if (left <= 0) {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return true;
        }
        co_await waitForSignal(process, &QProcess::stateChanged, left, *clock);
    }
    // The application may have deleted the process during the wait.
    if (!watched)
        co_return false;
    // A process that never started still reports a normal exit with code 0, so the error is
    // checked too.
    const bool opened = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit &&
                        process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
}

} // namespace

namespace BrowserOpener {

LinkOpener make(Clock& clock, QString program)
{
    return [clock = &clock, program](QUrl url) -> QCoro::Task<bool> {
        const QString found =
            QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
        // Only a name missing from the PATH falls back to Qt; an absolute path is run unchecked
        // and answers false if it cannot start.
        if (found.isEmpty())
            co_return QDesktopServices::openUrl(url);
        co_return co_await runOpener(found, std::move(url), clock);
    };
}

} // namespace BrowserOpener
