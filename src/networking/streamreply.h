#pragma once

// A streamed reply whose status and headers have arrived and whose body is
// read as it comes. Dropping the last reference ends the transfer (its
// connection closes; over HTTP/2 only its stream is reset). Internal to the
// host client (the passage and helper streams).

#include "transfer.h"

#include <memory>

class StreamReply {
public:
    // The most the reader takes in (0: no cap).
    struct Caps {
        qint64 line = 0;  // one line
        qint64 total = 0; // the whole body
    };

    StreamReply(const HostRequest& request, transport::Limits limits, const CancelToken& cancel,
                Caps caps)
        : m_transfer(request, limits, cancel), m_caps(caps)
    {
    }

    transport::Transfer& transfer() { return m_transfer; }
    const Caps& caps() const { return m_caps; }
    int status() const { return m_transfer.status().value_or(0); }
    QByteArray header(const QByteArray& name) const { return m_transfer.reply()->header(name); }

private:
    transport::Transfer m_transfer;
    Caps m_caps;
};
