#pragma once

// A streamed reply whose status and headers have arrived and whose body is
// read as it comes. Dropping the last reference ends the transfer (its
// connection closes; over HTTP/2 only its stream is reset). Internal to the
// host client (the passage and helper streams).

#include "transfer.h"

#include <memory>

class StreamReply {
public:
    StreamReply(const HostRequest& request, transport::Limits limits, const CancelToken& cancel, qint64 lineCap)
        : m_transfer(request, limits, cancel), m_lineCap(lineCap)
    {
    }

    transport::Transfer& transfer() { return m_transfer; }
    // The longest line the reader takes in (0: any).
    qint64 lineCap() const { return m_lineCap; }
    int status() const { return m_transfer.status().value_or(0); }
    QByteArray header(const QByteArray& name) const { return m_transfer.reply()->header(name); }

private:
    transport::Transfer m_transfer;
    qint64 m_lineCap = 0;
};
