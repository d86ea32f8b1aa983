#pragma once

// A streamed reply whose status and headers have arrived and whose body is
// read as it comes. Dropping the last reference closes the connection.
// Internal to the host client (the passage and helper streams).

#include "transfer.h"

#include <memory>

class StreamReply {
public:
    StreamReply(const HostRequest& request, transport::Limits limits, const CancelToken& cancel)
        : m_transfer(request, limits, cancel)
    {
    }

    transport::Transfer& transfer() { return m_transfer; }
    int status() const { return m_transfer.status().value_or(0); }
    QByteArray header(const QByteArray& name) const { return m_transfer.reply()->header(name); }

private:
    transport::Transfer m_transfer;
};
