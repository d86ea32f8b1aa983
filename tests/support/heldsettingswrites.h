#pragma once

// Holds a settings object's writer before each write it starts, from its
// making until letGo() or its end: whatever waits for the settings file to
// be written waits meanwhile, while the object itself stays free to read and
// change. Made after the settings object and ended before it.
//
//     testsupport::HeldSettingsWrites held(settings);
//     ...                      // nothing reaches the file
//     held.letGo();

#include "settingswriter.h"

#include <QPointer>
#include <QSettings>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace testsupport {

class HeldSettingsWrites {
public:
    explicit HeldSettingsWrites(QSettings& settings) : m_writer(&SettingsWriter::of(settings))
    {
        m_writer->setGate([gate = m_gate] { gate->pass(); });
    }
    ~HeldSettingsWrites()
    {
        letGo();
        if (m_writer)
            m_writer->setGate({});
    }
    HeldSettingsWrites(const HeldSettingsWrites&) = delete;
    HeldSettingsWrites& operator=(const HeldSettingsWrites&) = delete;

    void letGo() { m_gate->open(); }
    // The writes that reached the gate so far, held or let through.
    int arrived() const
    {
        std::lock_guard lock(m_gate->mutex);
        return m_gate->arrived;
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;
        int arrived = 0;

        void pass()
        {
            std::unique_lock lock(mutex);
            ++arrived;
            opened.wait(lock, [this] { return isOpen; });
        }
        void open()
        {
            {
                std::lock_guard lock(mutex);
                isOpen = true;
            }
            opened.notify_all();
        }
    };

    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    QPointer<SettingsWriter> m_writer;
};

} // namespace testsupport
