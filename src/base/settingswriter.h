#pragma once

// Writes a settings object's deferred changes to its file on a thread of its
// own. A change left to Qt's own update (setValue or remove without sync())
// would otherwise be written on the object's thread a turn later: a locked,
// synced file write that held the window up for hundreds of milliseconds on a
// busy disk. An explicit sync() still writes at once, on the caller's thread.
//
//     SettingsWriter::of(settings);   // once; later calls find the same writer
//     settings.remove(key);           // in the file a moment later
//
// Qt keeps one in-memory copy of a settings file per process, shared by every
// QSettings object opened on its path and guarded by a mutex; a second object
// opened on the writer's thread writes that shared copy, so the changes reach
// the file exactly as the object's own update would have written them. When
// the file is written, the object's update is let through: it finds nothing
// left to write (only a change made while the file was being written, which
// it writes itself). Reading the object while the file is being written waits
// for the write. Destroying the object or its writer waits for the write
// asked for last, so nothing is left unwritten and no thread outlives it.

#include <QObject>
#include <QSettings>

#include <condition_variable>
#include <mutex>
#include <thread>

class SettingsWriter : public QObject {
    Q_OBJECT

public:
    // The writer of `settings`, made as its child on first use.
    static SettingsWriter& of(QSettings& settings);
    ~SettingsWriter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SettingsWriter(QSettings& settings);
    void run();
    void letUpdateThrough();

    QSettings& m_settings;
    const QString m_path;
    const QSettings::Format m_format;
    bool m_passing = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
