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
//
// What must be on disk before the caller goes on is awaited rather than
// synced on the caller's thread (settingswrite.h):
//
//     settings.setValue(key, value);
//     if (!co_await SettingsWriter::of(settings).written())
//         ...;   // the file could not be written

#ifndef Q_MOC_RUN
// moc cannot read <coroutine>; it needs nothing of the awaited write.
#include "settingswrite.h"
#endif

#include <QObject>
#include <QSettings>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SettingsWriter : public QObject {
    Q_OBJECT

public:
    // The writer of `settings`, made as its child on first use.
    static SettingsWriter& of(QSettings& settings);
    ~SettingsWriter() override;

    // Asks for the object's changes made so far to be written now, on the
    // writer's thread; called on the object's thread.
    [[nodiscard]] SettingsWrite written();

    // Runs `gate` on the writer's thread before each write it starts: a test
    // holds the writer there to find what waits for the write.
    void setGate(std::function<void()> gate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SettingsWriter(QSettings& settings);
    void run();
    void wake();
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
    // Waits for the next write to start; each is told how it ended.
    std::vector<std::shared_ptr<SettingsWrite::Waiter>> m_waiting;
    std::function<void()> m_gate;
    std::thread m_thread;
};
