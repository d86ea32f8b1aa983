/*
 * Delays writing a recovery copy until changes pause, without letting steady changes put it off
 * for ever. changed() records the times and rearms one timer; flush() writes early if something is
 * pending, as when the focus window changes or the application is deactivated or quits.
 */
#include "common/recoverycopy.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

RecoveryCopy::RecoveryCopy(Clock& clock, Write write, QObject* parent)
    : QObject(parent), m_clock(clock), m_write(std::move(write))
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &RecoveryCopy::flush);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this, &RecoveryCopy::flush);
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive)
                        flush();
                });
    }
}

void RecoveryCopy::changed()
{
    const qint64 now = m_clock.elapsedMs();
    if (!m_pending)
        m_firstChange = now;
    m_pending = true;
    m_lastChange = now;
    schedule();
}

void RecoveryCopy::schedule()
{
    // The pause after the last change, cut short by the longest wait.
    const qint64 due = std::min(m_lastChange + pauseMs, m_firstChange + longestWaitMs);
    m_timer.cancel();
    m_timer = m_clock.after(due - m_clock.elapsedMs(), this, [this] { flush(); });
}

void RecoveryCopy::flush()
{
    if (m_pending)
        writeNow();
}

bool RecoveryCopy::writeNow()
{
    m_timer.cancel();
    // Cleared before the write, so a change reported during it counts as new and arms the timer
    // again.
    m_pending = false;
    const bool ok = m_write ? m_write() : false;
    emit written(ok);
    return ok;
}

void RecoveryCopy::drop()
{
    m_timer.cancel();
    m_pending = false;
}
