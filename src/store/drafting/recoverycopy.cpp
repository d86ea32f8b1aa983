#include "drafting/recoverycopy.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QList>
#include <QPointer>

#include <utility>

namespace {

// Every recovery copy alive, all on the application's thread.
QList<RecoveryCopy*>& liveCopies()
{
    static QList<RecoveryCopy*> copies;
    return copies;
}

} // namespace

RecoveryCopy::RecoveryCopy(Clock& clock, Keep keep, QObject* parent) : RecoveryCopy(clock, Write(), parent)
{
    m_keep = std::move(keep);
}

RecoveryCopy::RecoveryCopy(Clock& clock, Write write, QObject* parent)
    : QObject(parent), m_clock(clock), m_write(std::move(write))
{
    liveCopies().append(this);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    connect(app, &QCoreApplication::aboutToQuit, this, &RecoveryCopy::flush);
    // A GUI application tells when the focus window changes and when it goes
    // to the background; the store listens by name, with no GUI library.
    const QMetaObject* meta = app->metaObject();
    if (meta->indexOfSignal("focusWindowChanged(QWindow*)") >= 0)
        connect(app, SIGNAL(focusWindowChanged(QWindow*)), this, SLOT(flush()));
    if (meta->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0)
        connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(applicationStateChanged(Qt::ApplicationState)));
}

RecoveryCopy::~RecoveryCopy()
{
    liveCopies().removeOne(this);
}

void RecoveryCopy::flushAll()
{
    // A write may take an editor down (a slot of `written`): each is asked
    // while it is still there.
    QList<QPointer<RecoveryCopy>> copies;
    for (RecoveryCopy* copy : liveCopies())
        copies.append(copy);
    for (const QPointer<RecoveryCopy>& copy : copies) {
        if (copy)
            copy->flush();
    }
}

void RecoveryCopy::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        flush();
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
        write(false);
}

bool RecoveryCopy::writeNow()
{
    return write(true);
}

bool RecoveryCopy::handOffNow()
{
    return write(false);
}

bool RecoveryCopy::write(bool inPlace)
{
    m_timer.cancel();
    ++m_writes;
    bool ok = false;
    const bool handedOff = m_keep && !inPlace;
    if (m_keep)
        ok = m_keep(inPlace ? Told() : toldLater(m_writes, m_failing));
    else if (m_write)
        ok = m_write();
    m_pending = !ok;
    if (!ok)
        retryLater();
    // Handed off after a failure, the copy is not on disk yet: the failure
    // stands until the writer tells otherwise.
    if (ok && handedOff && m_failing)
        return ok;
    m_failing = !ok;
    emit written(ok);
    return ok;
}

void RecoveryCopy::retryLater()
{
    // Counted from now, so a disk that keeps refusing is not asked at every
    // keystroke.
    const qint64 now = m_clock.elapsedMs();
    m_firstChange = now;
    m_lastChange = now + longestWaitMs;
    schedule();
}

std::function<void(bool)> RecoveryCopy::resultElsewhere()
{
    return toldLater(std::nullopt);
}

RecoveryCopy::Told RecoveryCopy::toldLater(std::optional<quint64> write, bool confirms)
{
    return [self = QPointer<RecoveryCopy>(this), drops = m_drops, write, confirms](bool ok) {
        // Told on the application's thread, where this object lives; the
        // pointer is only copied here, and read there.
        QCoreApplication* app = QCoreApplication::instance();
        if ((ok && !confirms) || !app)
            return;
        QMetaObject::invokeMethod(app, [self, drops, write, ok] {
            // A copy removed since (the move was sent) is not written again.
            if (!self || self->m_drops != drops)
                return;
            // Written again since: that write's result stands.
            if (write && *write != self->m_writes)
                return;
            if (ok) {
                if (std::exchange(self->m_failing, false))
                    emit self->written(true);
                return;
            }
            self->m_failing = true;
            // A newer change not yet written is written anyway.
            self->m_pending = true;
            if (!self->m_timer.isActive())
                self->retryLater();
            emit self->written(false);
        }, Qt::QueuedConnection);
    };
}

void RecoveryCopy::drop()
{
    ++m_drops;
    m_timer.cancel();
    m_pending = false;
}
