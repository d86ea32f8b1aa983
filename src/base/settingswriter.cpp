#include "settingswriter.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

SettingsWriter& SettingsWriter::of(QSettings& settings)
{
    if (auto* writer = settings.findChild<SettingsWriter*>(QString(), Qt::FindDirectChildrenOnly))
        return *writer;
    return *new SettingsWriter(settings);
}

SettingsWriter::SettingsWriter(QSettings& settings)
    : QObject(&settings), m_settings(settings), m_path(settings.fileName()), m_format(settings.format())
{
    settings.installEventFilter(this);
}

SettingsWriter::~SettingsWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool SettingsWriter::eventFilter(QObject* watched, QEvent* event)
{
    // Qt posts the object one update request for the changes made since it
    // last wrote; it is held here until the file is written.
    if (watched != &m_settings || event->type() != QEvent::UpdateRequest || m_passing)
        return QObject::eventFilter(watched, event);
    wake();
    return true;
}

SettingsWrite SettingsWriter::written()
{
    auto waiter = std::make_shared<SettingsWrite::Waiter>();
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(waiter);
    }
    wake();
    return SettingsWrite(std::move(waiter));
}

void SettingsWriter::setGate(std::function<void()> gate)
{
    std::lock_guard lock(m_mutex);
    m_gate = std::move(gate);
}

void SettingsWriter::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_asked = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void SettingsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A write asked for is done even when the writer is ending.
        m_changed.wait(lock, [this] { return m_stopping || m_asked; });
        if (!m_asked)
            return;
        m_asked = false;
        m_writing = true;
        // Those waiting now were asked for before the write starts: it
        // writes their changes. Later ones wait for the next write.
        std::vector<std::shared_ptr<SettingsWrite::Waiter>> waiting = std::exchange(m_waiting, {});
        const std::function<void()> gate = m_gate;
        lock.unlock();
        if (gate)
            gate();
        bool written = false;
        {
            // Opening the file shares the object's unwritten changes; the
            // sync writes them, under Qt's lock file, as the object would.
            QSettings file(m_path, m_format);
            file.sync();
            written = file.status() == QSettings::NoError;
        }
        lock.lock();
        m_writing = false;
        // Dropped unread if the writer is gone by then.
        QMetaObject::invokeMethod(this, [this] { letUpdateThrough(); }, Qt::QueuedConnection);
        // The waiting coroutines go on from the event loop, even when the
        // writer is gone by then: a coroutine left waiting would never end.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            for (std::shared_ptr<SettingsWrite::Waiter>& waiter : waiting)
                QMetaObject::invokeMethod(
                    app, [waiter = std::move(waiter), written] { waiter->finish(written); }, Qt::QueuedConnection);
        }
    }
}

void SettingsWriter::letUpdateThrough()
{
    {
        // A later write lets it through when it is done.
        std::lock_guard lock(m_mutex);
        if (m_asked || m_writing)
            return;
    }
    // The object's own update marks its changes written; the file being
    // unchanged since, it only looks at the file.
    m_passing = true;
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_settings, &update);
    m_passing = false;
}
