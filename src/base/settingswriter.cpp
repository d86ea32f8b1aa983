#include "settingswriter.h"

#include <QCoreApplication>
#include <QEvent>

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
    {
        std::lock_guard lock(m_mutex);
        m_asked = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
    return true;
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
        lock.unlock();
        {
            // Opening the file shares the object's unwritten changes; the
            // sync writes them, under Qt's lock file, as the object would.
            QSettings file(m_path, m_format);
            file.sync();
        }
        lock.lock();
        m_writing = false;
        // Dropped unread if the writer is gone by then.
        QMetaObject::invokeMethod(this, [this] { letUpdateThrough(); }, Qt::QueuedConnection);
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
