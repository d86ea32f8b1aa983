#pragma once

// Reading and writing the wire records as JSON, driven by their field lists.
//
//     auto story = JsonDecoder::quorlin().decode<Domain::Story>(bytes);   // throws wire::DecodeError
//     QByteArray body = JsonEncoder::quorlin().encode(request);           // throws wire::EncodeError
//
// Scalars are read strictly: an integer field takes only a JSON integer within
// its range, an unsigned field no negative number, a text field only a string.
// Written objects keep their keys in field-declaration order.

#include "wirefields.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <limits>

// The members of nlohmann's two document types are many and heavy; they are
// compiled once, in wirejson.cpp, rather than in every file that reads or
// writes JSON.
extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace wire {

class DecodeError : public std::exception {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodeError(Kind kind, QString description);

    Kind kind;
    // Keys and list positions from the document's root to the failing value.
    QStringList path;
    QString description;

    // The path and description, never a quote of the input beyond what the
    // description itself carries.
    QString message() const;
    const char* what() const noexcept override;

    // Adds the object key or list position that holds the failing value.
    void prependKey(const char* key);
    void prependIndex(qsizetype index);

private:
    mutable QByteArray m_what;
};

class EncodeError : public std::exception {
public:
    explicit EncodeError(QString description);
    QString description;
    QStringList path;
    const char* what() const noexcept override;

    void prependKey(const char* key);
    void prependIndex(qsizetype index);

private:
    mutable QByteArray m_what;
};

// ---- RFC 3339 dates -----------------------------------------------------

namespace rfc3339 {
// Reads exactly "YYYY-MM-DDTHH:MM:SS" with an optional fraction and a zone of
// "Z" or "+HH:MM"/"-HH:MM". Anything else (a bare day, missing seconds, no
// zone) gives an invalid date. The result is UTC, at millisecond precision.
QDateTime parse(QStringView text);
// "YYYY-MM-DDTHH:MM:SS.mmmZ", always UTC and three fractional digits.
QString format(const QDateTime& date);
} // namespace rfc3339

// ---- Per-type codecs ----------------------------------------------------

QString readText(const Json& j);
bool readBool(const Json& j);
qint64 readInteger(const Json& j);
quint64 readUnsigned(const Json& j);
double readNumber(const Json& j);
QDateTime readDate(const Json& j);
QMap<QString, QString> readTextMap(const Json& j);
std::string_view readEnumText(const Json& j);
[[noreturn]] void failUnknownRawValue();
void requireObject(const Json& j);
void requireArray(const Json& j);

JsonOut writeText(const QString& s);
JsonOut writeBool(bool b);
JsonOut writeInteger(qint64 n);
JsonOut writeUnsigned(quint64 n);
JsonOut writeNumber(double d);
JsonOut writeDate(const QDateTime& d);
JsonOut writeTextMap(const QMap<QString, QString>& m);

namespace detail {
// The document operations the codecs need, compiled once in wirecodec.cpp.
// The value of `key` in an object, or none when the key is absent.
const Json* member(const Json& object, const char* key);
// The elements of a list (a value that passed requireArray).
const Json::array_t& elements(const Json& list);
JsonOut emptyObject();
JsonOut emptyList();
JsonOut null();
void setMember(JsonOut& object, const char* key, JsonOut&& value);
void append(JsonOut& list, JsonOut&& value);
} // namespace detail

template <class T>
T read(const Json& j)
{
    return Codec<T>::read(j);
}
template <class T>
JsonOut write(const T& value)
{
    return Codec<T>::write(value);
}

template <>
struct Codec<QString> {
    static QString read(const Json& j) { return readText(j); }
    static JsonOut write(const QString& v) { return writeText(v); }
};
template <>
struct Codec<bool> {
    static bool read(const Json& j) { return readBool(j); }
    static JsonOut write(bool v) { return writeBool(v); }
};
template <>
struct Codec<qint64> {
    static qint64 read(const Json& j) { return readInteger(j); }
    static JsonOut write(qint64 v) { return writeInteger(v); }
};
template <>
struct Codec<quint64> {
    static quint64 read(const Json& j) { return readUnsigned(j); }
    static JsonOut write(quint64 v) { return writeUnsigned(v); }
};
template <>
struct Codec<double> {
    static double read(const Json& j) { return readNumber(j); }
    static JsonOut write(double v) { return writeNumber(v); }
};
template <>
struct Codec<QDateTime> {
    static QDateTime read(const Json& j) { return readDate(j); }
    static JsonOut write(const QDateTime& v) { return writeDate(v); }
};
template <>
struct Codec<QMap<QString, QString>> {
    static QMap<QString, QString> read(const Json& j) { return readTextMap(j); }
    static JsonOut write(const QMap<QString, QString>& v) { return writeTextMap(v); }
};

// An enumeration on its own (a plain field or a request): a string that must be a raw value.
template <Enumeration E>
struct Codec<E> {
    static E read(const Json& j)
    {
        if (auto value = fromRaw<E>(readEnumText(j)))
            return *value;
        failUnknownRawValue();
    }
    static JsonOut write(E v) { return writeText(rawValue(v)); }
};

template <class T>
struct Codec<QList<T>> {
    static QList<T> read(const Json& j)
    {
        requireArray(j);
        const Json::array_t& elements = detail::elements(j);
        QList<T> list;
        list.reserve(qsizetype(elements.size()));
        qsizetype index = 0;
        for (const Json& element : elements) {
            try {
                list.append(Codec<T>::read(element));
            } catch (DecodeError& e) {
                e.prependIndex(index);
                throw;
            }
            ++index;
        }
        return list;
    }
    static JsonOut write(const QList<T>& list)
    {
        JsonOut out = detail::emptyList();
        qsizetype index = 0;
        for (const auto& element : list) {
            try {
                detail::append(out, Codec<T>::write(element));
            } catch (EncodeError& e) {
                e.prependIndex(index);
                throw;
            }
            ++index;
        }
        return out;
    }
};

namespace detail {
[[noreturn]] void failMissing(DecodeError::Kind kind);

// A plain member is tolerant or required; an optional member is optional or a
// tolerant enumeration. The member's type picks the branch at compile time.
template <class R, class M>
void readField(const Json& object, R& record, const Field<R, M>& field)
{
    const Json* const found = member(object, field.key);
    const bool present = found && !found->is_null();
    try {
        if constexpr (IsOptional<M>::value) {
            using V = typename M::value_type;
            if (!present) {
                record.*(field.member) = std::nullopt;
            } else if constexpr (Enumeration<V>) {
                record.*(field.member) = field.coding == Coding::tolerantEnum
                                             ? fromRaw<V>(readEnumText(*found))
                                             : M(Codec<V>::read(*found));
            } else {
                record.*(field.member) = M(Codec<V>::read(*found));
            }
        } else {
            if (present)
                record.*(field.member) = Codec<M>::read(*found);
            else if (field.coding == Coding::required)
                failMissing(!found ? DecodeError::Kind::keyNotFound : DecodeError::Kind::valueNotFound);
            else
                record.*(field.member) = M{};
        }
    } catch (DecodeError& e) {
        e.prependKey(field.key);
        throw;
    }
}

template <class R, class M>
void writeField(JsonOut& object, const R& record, const Field<R, M>& field)
{
    const M& value = record.*(field.member);
    try {
        if constexpr (IsOptional<M>::value) {
            if (value)
                setMember(object, field.key, Codec<typename M::value_type>::write(*value));
            else if (field.coding == Coding::tolerantEnum)
                setMember(object, field.key, null());
        } else {
            setMember(object, field.key, Codec<M>::write(value));
        }
    } catch (EncodeError& e) {
        e.prependKey(field.key);
        throw;
    }
}
} // namespace detail

// Parses bytes as one JSON document. Malformed JSON, and a number beyond the
// range of a double, are a data-corrupted DecodeError that gives the byte
// offset, never the input.
Json parse(const QByteArray& bytes);
// Compact text of a written value.
QByteArray dump(const JsonOut& json);

template <Record R>
R Codec<R>::read(const Json& j)
{
    requireObject(j);
    R record{};
    forEachField<R>([&](const auto& field) { detail::readField(j, record, field); });
    return record;
}

template <Record R>
JsonOut Codec<R>::write(const R& record)
{
    JsonOut out = detail::emptyObject();
    forEachField<R>([&](const auto& field) { detail::writeField(out, record, field); });
    return out;
}

template <Record R>
R Codec<R>::decode(const QByteArray& bytes)
{
    return read(parse(bytes));
}

template <Record R>
QByteArray Codec<R>::encode(const R& record)
{
    return dump(write(record));
}

} // namespace wire

// The configured reader of the host's JSON: exact keys, RFC 3339 dates.
class JsonDecoder {
public:
    static JsonDecoder quorlin() { return {}; }

    template <class T>
    T decode(const QByteArray& bytes) const
    {
        if constexpr (wire::Record<T>)
            return wire::Codec<T>::decode(bytes);
        else
            return wire::read<T>(wire::parse(bytes));
    }
    template <class T>
    T decode(const wire::Json& json) const
    {
        return wire::read<T>(json);
    }
};

// The configured writer: compact output, keys in declaration order, dates as
// RFC 3339 with milliseconds and Z. A number that is not finite fails.
class JsonEncoder {
public:
    static JsonEncoder quorlin() { return {}; }

    template <class T>
    QByteArray encode(const T& value) const
    {
        if constexpr (wire::Record<T>)
            return wire::Codec<T>::encode(value);
        else
            return wire::dump(wire::write(value));
    }
};
