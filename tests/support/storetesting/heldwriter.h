#pragma once

// A recovery copy that holds the background writer: its value is encoded
// where it is written, and on any thread but the test's own that encoding
// waits until the test lets it go, so no copy asked for after it reaches the
// disk meanwhile. It also counts where it was encoded: on the test's thread
// (as a synchronous save encodes) or elsewhere.

#include "drafting/draftstore.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

struct EncodingGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    const std::thread::id test = std::this_thread::get_id();
    int encodedOnTestThread = 0;
    int encodedElsewhere = 0;

    void letGo()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    int onTestThread()
    {
        std::lock_guard lock(mutex);
        return encodedOnTestThread;
    }
    int elsewhere()
    {
        std::lock_guard lock(mutex);
        return encodedElsewhere;
    }
};

struct GatedCopy {
    std::shared_ptr<EncodingGate> gate;
    QString text;
};

} // namespace testsupport

template <>
struct wire::Codec<testsupport::GatedCopy> {
    static testsupport::GatedCopy read(const Json& j) { return {nullptr, readText(j)}; }
    static JsonOut write(const testsupport::GatedCopy& copy)
    {
        testsupport::EncodingGate& gate = *copy.gate;
        std::unique_lock lock(gate.mutex);
        if (std::this_thread::get_id() == gate.test) {
            ++gate.encodedOnTestThread;
        } else {
            ++gate.encodedElsewhere;
            gate.opened.wait(lock, [&gate] { return gate.open; });
        }
        return writeText(copy.text);
    }
};

namespace testsupport {

// Holds the background writer of `drafts` from its making until letGo() or
// its end, with a copy of its own (identity, story and editor "held").
class HeldWriter {
public:
    explicit HeldWriter(DraftStore& drafts)
    {
        const QString held = QStringLiteral("held");
        drafts.saveInBackground(held, held, held, GatedCopy{m_gate, held});
    }
    ~HeldWriter() { letGo(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    void letGo() { m_gate->letGo(); }

private:
    std::shared_ptr<EncodingGate> m_gate = std::make_shared<EncodingGate>();
};

} // namespace testsupport
