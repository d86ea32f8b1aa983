#pragma once

// Reading and writing the wire records as JSON, driven by their field lists.
//
//     auto story = JsonDecoder::quorlin().decode<Domain::Story>(bytes);   // throws wire::DecodeError
//     QByteArray body = JsonEncoder::quorlin().encode(request);           // throws wire::EncodeError
//
// Scalars are read strictly: an integer field takes only a JSON integer within
// its range, an unsigned field no negative number, a text field only a string.
// Written objects keep their keys in field-declaration order.
//
// A whole document is read straight from its tokens into the records, without
// building the document first (the common case costs about what parsing alone
// would). Whatever that reading does not expect (malformed JSON, a wrong type,
// a missing required value, a type with a hand-written reader) makes it give
// up, and the document is built and read the usual way, which reports exactly
// what is wrong.

#include "wirefields.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>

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

// The tokens of JSON text, from nlohmann's own lexer.
enum class JsonToken : unsigned char {
    null, yes, no, text, whole, negative, fraction, listStart, listEnd, objectStart, objectEnd, colon, comma, end };

// Thrown where reading from tokens gives up; the document is then read the usual way.
struct NotStreamable {};

class TokenReader {
public:
    explicit TokenReader(const QByteArray& bytes);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    // The next token; malformed text and a number beyond a double give up.
    JsonToken next();
    void expect(JsonToken token)
    {
        if (next() != token)
            throw NotStreamable{};
    }
    // Passes over the rest of a value that began with `first`, checking its form.
    void skip(JsonToken first);

    // The last token's value: the text (UTF-8, until the next token), or the number.
    std::string_view text() const;
    quint64 whole() const;
    qint64 negative() const;
    double fraction() const;

private:
    struct Lexer;
    std::unique_ptr<Lexer> m_lexer;
};

QString streamText(TokenReader& tokens, JsonToken first);
bool streamBool(TokenReader& tokens, JsonToken first);
qint64 streamInteger(TokenReader& tokens, JsonToken first);
quint64 streamUnsigned(TokenReader& tokens, JsonToken first);
double streamNumber(TokenReader& tokens, JsonToken first);
QDateTime streamDate(TokenReader& tokens, JsonToken first);
QMap<QString, QString> streamTextMap(TokenReader& tokens, JsonToken first);
// An object whose members' values `value` reads, keyed by text; a key given
// twice keeps its last value, as the built document does.
template <class V, class ReadValue>
QMap<QString, V> streamMap(TokenReader& tokens, JsonToken first, ReadValue value)
{
    if (first != JsonToken::objectStart)
        throw NotStreamable{};
    QMap<QString, V> map;
    JsonToken token = tokens.next();
    if (token == JsonToken::objectEnd)
        return map;
    while (true) {
        if (token != JsonToken::text)
            throw NotStreamable{};
        QString key = streamText(tokens, token);
        tokens.expect(JsonToken::colon);
        map.insert(std::move(key), value(tokens, tokens.next()));
        token = tokens.next();
        if (token == JsonToken::objectEnd)
            return map;
        if (token != JsonToken::comma)
            throw NotStreamable{};
        token = tokens.next();
    }
}
std::string_view streamEnumText(TokenReader& tokens, JsonToken first);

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
    static QString stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamText(t, first); }
    static JsonOut write(const QString& v) { return writeText(v); }
};
template <>
struct Codec<bool> {
    static bool read(const Json& j) { return readBool(j); }
    static bool stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamBool(t, first); }
    static JsonOut write(bool v) { return writeBool(v); }
};
template <>
struct Codec<qint64> {
    static qint64 read(const Json& j) { return readInteger(j); }
    static qint64 stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamInteger(t, first); }
    static JsonOut write(qint64 v) { return writeInteger(v); }
};
template <>
struct Codec<quint64> {
    static quint64 read(const Json& j) { return readUnsigned(j); }
    static quint64 stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamUnsigned(t, first); }
    static JsonOut write(quint64 v) { return writeUnsigned(v); }
};
template <>
struct Codec<double> {
    static double read(const Json& j) { return readNumber(j); }
    static double stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamNumber(t, first); }
    static JsonOut write(double v) { return writeNumber(v); }
};
template <>
struct Codec<QDateTime> {
    static QDateTime read(const Json& j) { return readDate(j); }
    static QDateTime stream(detail::TokenReader& t, detail::JsonToken first) { return detail::streamDate(t, first); }
    static JsonOut write(const QDateTime& v) { return writeDate(v); }
};
template <>
struct Codec<QMap<QString, QString>> {
    static QMap<QString, QString> read(const Json& j) { return readTextMap(j); }
    static QMap<QString, QString> stream(detail::TokenReader& t, detail::JsonToken first)
    {
        return detail::streamTextMap(t, first);
    }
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
    static E stream(detail::TokenReader& t, detail::JsonToken first)
    {
        if (auto value = fromRaw<E>(detail::streamEnumText(t, first)))
            return *value;
        throw detail::NotStreamable{};
    }
    static JsonOut write(E v) { return writeText(rawValue(v)); }
};

namespace detail {
// The value of type T whose first token is `first`; a type with a
// hand-written reader only (one that needs the built document) gives up.
template <class T>
T stream(TokenReader& tokens, JsonToken first)
{
    if constexpr (requires { Codec<T>::stream(tokens, first); })
        return Codec<T>::stream(tokens, first);
    else
        throw NotStreamable{};
}
} // namespace detail

template <class T>
struct Codec<QList<T>> {
    static QList<T> stream(detail::TokenReader& tokens, detail::JsonToken first)
    {
        using detail::JsonToken;
        if (first != JsonToken::listStart)
            throw detail::NotStreamable{};
        QList<T> list;
        JsonToken token = tokens.next();
        if (token == JsonToken::listEnd)
            return list;
        while (true) {
            list.append(detail::stream<T>(tokens, token));
            token = tokens.next();
            if (token == JsonToken::listEnd)
                return list;
            if (token != JsonToken::comma)
                throw detail::NotStreamable{};
            token = tokens.next();
        }
    }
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

// A member read from tokens; null reads as absent, as it does from a built document.
template <class R, class M>
void streamField(TokenReader& tokens, JsonToken first, R& record, const Field<R, M>& field, bool& present)
{
    present = first != JsonToken::null;
    if (!present)
        return;
    if constexpr (IsOptional<M>::value) {
        using V = typename M::value_type;
        if constexpr (Enumeration<V>) {
            if (field.coding == Coding::tolerantEnum) {
                record.*(field.member) = fromRaw<V>(streamEnumText(tokens, first));
                return;
            }
        }
        record.*(field.member) = M(stream<V>(tokens, first));
    } else {
        record.*(field.member) = stream<M>(tokens, first);
    }
}

// A member whose key was absent or null at the end of its object.
template <class R, class M>
void absentField(R& record, const Field<R, M>& field)
{
    if constexpr (IsOptional<M>::value) {
        record.*(field.member) = std::nullopt;
    } else {
        if (field.coding == Coding::required)
            throw NotStreamable{};
        record.*(field.member) = M{};
    }
}

template <Record R>
constexpr std::size_t fieldCount()
{
    std::size_t count = 0;
    forEachField<R>([&](const auto&) { ++count; });
    return count;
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

// The deepest a document may nest its lists and objects.
constexpr std::size_t maxDepth = 512;
// Parses bytes as one JSON document. Malformed JSON, a number beyond the
// range of a double, and nesting past maxDepth are a data-corrupted
// DecodeError that gives the byte offset, never the input.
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
R Codec<R>::stream(detail::TokenReader& tokens, detail::JsonToken first)
{
    using detail::JsonToken;
    if (first != JsonToken::objectStart)
        throw detail::NotStreamable{};
    constexpr std::size_t count = detail::fieldCount<R>();
    R record{};
    std::array<bool, count> present{};
    JsonToken token = tokens.next();
    if (token != JsonToken::objectEnd) {
        while (true) {
            if (token != JsonToken::text)
                throw detail::NotStreamable{};
            // The key's text lasts until the next token.
            const std::string_view key = tokens.text();
            std::size_t matched = count;
            std::size_t index = 0;
            forEachField<R>([&](const auto& field) {
                if (matched == count && key == field.key)
                    matched = index;
                ++index;
            });
            tokens.expect(JsonToken::colon);
            const JsonToken value = tokens.next();
            if (matched == count) {
                tokens.skip(value);
            } else {
                index = 0;
                forEachField<R>([&](const auto& field) {
                    if (index++ == matched)
                        detail::streamField(tokens, value, record, field, present[matched]);
                });
            }
            token = tokens.next();
            if (token == JsonToken::objectEnd)
                break;
            if (token != JsonToken::comma)
                throw detail::NotStreamable{};
            token = tokens.next();
        }
    }
    std::size_t index = 0;
    forEachField<R>([&](const auto& field) {
        if (!present[index++])
            detail::absentField(record, field);
    });
    return record;
}

// A whole document of type T: read from its tokens, or else built and read.
template <class T>
T decodeDocument(const QByteArray& bytes)
{
    try {
        detail::TokenReader tokens(bytes);
        T value = detail::stream<T>(tokens, tokens.next());
        if (tokens.next() == detail::JsonToken::end)
            return value;
    } catch (const detail::NotStreamable&) {
    }
    return read<T>(parse(bytes));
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
    return decodeDocument<R>(bytes);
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
            return wire::decodeDocument<T>(bytes);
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
