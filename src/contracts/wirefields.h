#pragma once

// Field descriptors of the wire records, their enumerations and their equality.
//
// A record is a plain struct that lists its fields once, in declaration order:
//
//     struct VoiceProfile {
//         QString cadence;
//         QList<QString> avoid;
//         static constexpr auto wireFields() {
//             return wire::fields(wire::tolerant("cadence", &VoiceProfile::cadence),
//                                 wire::tolerant("avoid", &VoiceProfile::avoid));
//         }
//     };
//
// (A std::tuple of fields works too, but costs every file that includes the
// record far more to compile: wire::fields is a flat table.)
//
// That one list drives reading and writing (wirecodec.h) and equality (here).
// Records take their operator== from `using wire::operator==;` in their namespace.
//
// A record's reading, writing and equality are compiled once, in the .cpp
// file of its header, rather than in every file that decodes or compares it:
// the header declares
//
//     extern template struct wire::Codec<VoiceProfile>;
//
// and the .cpp file instantiates it (`template struct wire::Codec<VoiceProfile>;`).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace wire {

// How a field reacts to an absent key, a null and a wrong JSON type.
enum class Coding {
    tolerant,     // absent or null reads as the type's empty value; always written
    tolerantEnum, // absent, null or an unknown text reads as none; none is written as null
    required,     // absent or null fails the record; always written
    optional,     // absent or null reads as none; none is left out when written
};

template <class R, class M>
struct Field {
    const char* key;
    M R::*member;
    Coding coding;
};

template <class R, class M>
constexpr Field<R, M> tolerant(const char* key, M R::*member)
{
    return {key, member, Coding::tolerant};
}
template <class R, class E>
constexpr Field<R, std::optional<E>> tolerantEnum(const char* key, std::optional<E> R::*member)
{
    return {key, member, Coding::tolerantEnum};
}
template <class R, class M>
constexpr Field<R, M> required(const char* key, M R::*member)
{
    return {key, member, Coding::required};
}
template <class R, class M>
constexpr Field<R, std::optional<M>> optional(const char* key, std::optional<M> R::*member)
{
    return {key, member, Coding::optional};
}

namespace detail {
template <std::size_t I, class F>
struct FieldSlot {
    F field;
};
template <class Indices, class... F>
struct FieldTable;
template <std::size_t... I, class... F>
struct FieldTable<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
    // Calls `fn` with each field in declaration order.
    template <class Fn>
    constexpr void forEach(Fn&& fn) const
    {
        (fn(static_cast<const FieldSlot<I, F>&>(*this).field), ...);
    }
    // True when `fn` holds for every field, stopping at the first that fails.
    template <class Fn>
    constexpr bool all(Fn&& fn) const
    {
        return (fn(static_cast<const FieldSlot<I, F>&>(*this).field) && ...);
    }
};
} // namespace detail

// The fields of a record, in declaration order.
template <class... F>
constexpr auto fields(F... field)
{
    return detail::FieldTable<std::index_sequence_for<F...>, F...>{{field}...};
}

template <class R>
concept Record = requires { R::wireFields(); };

// Calls `fn` with each field of R, in declaration order.
template <Record R, class Fn>
constexpr void forEachField(Fn&& fn)
{
    if constexpr (requires { R::wireFields().forEach(fn); })
        R::wireFields().forEach(fn);
    else
        std::apply([&](const auto&... field) { (fn(field), ...); }, R::wireFields());
}

// ---- Enumerations -------------------------------------------------------
// An enumeration takes part by declaring, in its own namespace,
//     constexpr std::array<wire::Case<E>, N> wireCases(E);
// listing every case in declaration order with its raw value.

template <class E>
struct Case {
    E value;
    std::string_view raw;
};

template <class E>
concept Enumeration = std::is_enum_v<E> && requires(E e) { wireCases(e); };

template <Enumeration E>
constexpr auto cases()
{
    return wireCases(E{});
}

template <Enumeration E>
QString rawValue(E value)
{
    for (const auto& c : cases<E>()) {
        if (c.value == value)
            return QString::fromUtf8(c.raw.data(), qsizetype(c.raw.size()));
    }
    return {};
}

// The case whose raw value equals `text` exactly (letter case counts, nothing trimmed).
template <Enumeration E>
std::optional<E> fromRaw(std::string_view text)
{
    for (const auto& c : cases<E>()) {
        if (c.raw == text)
            return c.value;
    }
    return std::nullopt;
}
template <Enumeration E>
std::optional<E> fromRaw(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return fromRaw<E>(std::string_view(utf8.constData(), size_t(utf8.size())));
}

template <Enumeration E>
QList<E> allCases()
{
    QList<E> all;
    for (const auto& c : cases<E>())
        all.append(c.value);
    return all;
}

template <Enumeration E>
size_t qHash(E value, size_t seed = 0)
{
    return ::qHash(rawValue(value), seed);
}

// ---- Equality -----------------------------------------------------------

// Canonical Unicode equivalence; the byte-equal and all-ASCII cases skip normalisation.
bool textEqual(const QString& a, const QString& b);
// `text` in Unicode's composed form, as QString::normalized(NormalizationForm_C)
// gives it, worked out a short piece at a time: Qt's normalisation moves the
// rest of the text for each character it changes, which took seconds for a
// megabyte of accented text.
QString composed(const QString& text);

template <class T>
bool equal(const T& a, const T& b);

namespace detail {
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

bool mapEqual(const QMap<QString, QString>& a, const QMap<QString, QString>& b);
} // namespace detail

// ---- What a field list drives ------------------------------------------
// Reading and writing are defined in wirecodec.h, equality below.

using Json = nlohmann::json;             // what is read
using JsonOut = nlohmann::ordered_json;  // what is written, in declaration order

template <class T>
struct Codec;

namespace detail {
// A document read token by token, without building it first (wirecodec.h).
class TokenReader;
enum class JsonToken : unsigned char;
} // namespace detail

template <Record R>
struct Codec<R> {
    static R read(const Json& j);
    // The record whose first token `first` is, read on from `tokens`.
    static R stream(detail::TokenReader& tokens, detail::JsonToken first);
    static JsonOut write(const R& record);
    // A whole document: parsed and read, or written and dumped.
    static R decode(const QByteArray& bytes);
    static QByteArray encode(const R& record);
    // Field by field, as wire::equal compares.
    static bool equal(const R& a, const R& b);
};

template <class T>
bool equal(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, QString>) {
        return textEqual(a, b);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (!a.isValid() || !b.isValid())
            return a.isValid() == b.isValid();
        return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
    } else if constexpr (std::is_same_v<T, QMap<QString, QString>>) {
        return detail::mapEqual(a, b);
    } else if constexpr (detail::IsList<T>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!equal(a.at(i), b.at(i)))
                return false;
        }
        return true;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || equal(*a, *b);
    } else if constexpr (Record<T>) {
        return Codec<T>::equal(a, b);
    } else {
        return a == b;
    }
}

template <Record R>
bool Codec<R>::equal(const R& a, const R& b)
{
    const auto same = [&](const auto& field) { return wire::equal(a.*(field.member), b.*(field.member)); };
    if constexpr (requires { R::wireFields().all(same); })
        return R::wireFields().all(same);
    else
        return std::apply([&](const auto&... field) { return (same(field) && ...); }, R::wireFields());
}

template <Record R>
bool operator==(const R& a, const R& b)
{
    return equal(a, b);
}

} // namespace wire
