/*
 * Holds the host's status, its readiness flags and the writers it offers as plain values.
 * HealthResponse contains the WriterProfile list, and the codec reads both types through their
 * wireFields() lists, in which every key is tolerant.
 */
#pragma once

// The host's answer to the health check, asked without the access key.

#include "wirefields.h"

#include <QList>
#include <QString>

namespace HostAPI {

using wire::operator==;

// One writer the host offers for passages; identified by `id`.
struct WriterProfile {
    QString id;
    QString name;
    QString style;
    QString description;

    static constexpr auto wireFields()
    {
        using T = WriterProfile;
        return wire::fields(wire::tolerant("id", &T::id), wire::tolerant("name", &T::name),
                            wire::tolerant("style", &T::style),
                            wire::tolerant("description", &T::description));
    }
};

struct HealthResponse {
    QString status;
    QString product;
    QString version;
    // This flag and the three after it start as false, so a default-built response reports nothing
    // as ready or available before an answer has been read.
    bool comfyReady = false;
    bool writerAvailable = false;
    bool helperAvailable = false;
    bool portraitsReady = false;
    QList<WriterProfile> writers;

    static constexpr auto wireFields()
    {
        using T = HealthResponse;
        // No key is required, the status included, so a successful read alone does not prove that
        // the host sent one; check the values.
        return wire::fields(wire::tolerant("status", &T::status),
                            wire::tolerant("product", &T::product),
                            wire::tolerant("version", &T::version),
                            wire::tolerant("comfyReady", &T::comfyReady),
                            wire::tolerant("writerAvailable", &T::writerAvailable),
                            wire::tolerant("helperAvailable", &T::helperAvailable),
                            wire::tolerant("portraitsReady", &T::portraitsReady),
                            wire::tolerant("writers", &T::writers));
    }
};

} // namespace HostAPI

// Read, written and compared once, in healthresponse.cpp.
extern template struct wire::Codec<HostAPI::WriterProfile>;
extern template struct wire::Codec<HostAPI::HealthResponse>;
