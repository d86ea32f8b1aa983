#pragma once

// Helpers shared by the contracts tests.

#include "wirecodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads `json` as a T; a failure throws wire::DecodeError.
template <class T>
T decode(const QByteArray& json)
{
    return JsonDecoder::quorlin().decode<T>(json);
}

// The keys of a written JSON object, in the order they were written.
inline QStringList keysOf(const QByteArray& json)
{
    QStringList keys;
    const auto object = wire::JsonOut::parse(json.toStdString());
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}
