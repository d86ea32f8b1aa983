/*
 * Converts between JSON and Qt values and holds the shared rules for comparing texts and
 * timestamps. Reading has two routes: parse() builds a Json document that the read functions check
 * value by value, while TokenReader feeds tokens straight to the stream functions without building
 * one. The first route fails with a DecodeError that names the problem and gathers its path while
 * unwinding; the second throws NotStreamable, which carries no detail. Writing builds a JsonOut
 * and ends in dump(). A change to what one reading route accepts usually has to be made in the
 * other as well.
 */
#include "wirecodec.h"

#include <charconv>
#include <vector>

namespace wire {

namespace {
// Joins keys with dots and attaches list indexes directly: the steps "turns", "[2]", "action"
// become "turns[2].action".
QString pathText(const QStringList& path)
{
    QString text;
    for (const QString& step : path) {
        if (!text.isEmpty() && !step.startsWith(u'['))
            text += u'.';
        text += step;
    }
    return text;
}

// Being noreturn, it lets a reader end with this call and no return value after it.
[[noreturn]] void failType(const char* expected)
{
    throw DecodeError(DecodeError::Kind::typeMismatch, QStringLiteral("Expected %1.").arg(QLatin1String(expected)));
}

bool isAscii(const QString& s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}
} // namespace

// The path starts empty and is filled by the callers that the error passes through.
DecodeError::DecodeError(Kind kind, QString description) : kind(kind), description(std::move(description)) {}

QString DecodeError::message() const
{
    if (path.isEmpty())
        return description;
    return QStringLiteral("%1 (at %2)").arg(description, pathText(path));
}

// The text is rebuilt on each call because the path may have grown since the last one. It is kept
// in a member so that the returned pointer outlives the call; the next call invalidates it.
const char* DecodeError::what() const noexcept
{
    m_what = message().toUtf8();
    return m_what.constData();
}

// Steps go in at the front because the error travels from the innermost value outwards: the
// deepest key is added first and must end up last.
void DecodeError::prependKey(const char* key)
{
    path.prepend(QString::fromUtf8(key));
}

void DecodeError::prependIndex(qsizetype index)
{
    path.prepend(QStringLiteral("[%1]").arg(index));
}

EncodeError::EncodeError(QString description) : description(std::move(description)) {}

// Follows the same rule as DecodeError::what(): the pointer is good until the next call or the end
// of the error.
const char* EncodeError::what() const noexcept
{
    m_what = (path.isEmpty() ? description : QStringLiteral("%1 (at %2)").arg(description, pathText(path))).toUtf8();
    return m_what.constData();
}

void EncodeError::prependKey(const char* key)
{
    path.prepend(QString::fromUtf8(key));
}

void EncodeError::prependIndex(qsizetype index)
{
    path.prepend(QStringLiteral("[%1]").arg(index));
}

// ---- Text equality ------------------------------------------------------

QString composed(const QString& text)
{
    // An ASCII character has no decomposition, is never the second of a
    // composed pair and is never reordered with the marks around it, so the
    // text's composed form is that of its pieces cut before one, joined.
    constexpr qsizetype piece = 64;
    // Short texts are normalised in one go, as cutting them would gain nothing.
    if (text.size() <= piece)
        return text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = piece; i < text.size(); ++i) {
        // A cut needs an ASCII character and at least 64 units since the last cut. 150 ASCII
        // characters split at 64 and 128, leaving a last piece of 22. Text without ASCII stays one
        // piece.
        if (text[i].unicode() >= 0x80 || i - start < piece)
            continue;
        out += QStringView(text).sliced(start, i - start).toString().normalized(QString::NormalizationForm_C);
        start = i;
    }
    // The remainder after the last cut, or the whole text when no cut was found.
    out += QStringView(text).sliced(start).toString().normalized(QString::NormalizationForm_C);
    return out;
}

// Compares by canonical equivalence, so "é" as one character equals "e" followed by a combining
// acute. The cheap tests come first, and composing is left for texts that differ and hold
// something beyond ASCII.
bool textEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // ASCII text is its own composed form, so two different ASCII texts cannot become equal.
    if (isAscii(a) && isAscii(b))
        return false;
    return composed(a) == composed(b);
}

// Maps are equal when their composed keys and values are. The exact comparison runs first, so that
// the composed copies are built only when it fails.
bool detail::mapEqual(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    auto normalised = [](const QMap<QString, QString>& m) {
        QMap<QString, QString> out;
        // Keys have to be composed as well as values, since the map orders and finds them by their
        // exact code units.
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out.insert(composed(it.key()), composed(it.value()));
        return out;
    };
    return normalised(a) == normalised(b);
}

// ---- RFC 3339 -----------------------------------------------------------

namespace rfc3339 {
namespace {
// Reads exactly `count` ASCII digits at `pos`, or -1.
int digits(QStringView t, qsizetype pos, int count)
{
    // The length check lets parse() ask for each field before it knows that the text is long
    // enough.
    if (pos + count > t.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = t[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool at(QStringView t, qsizetype pos, char16_t c)
{
    return pos < t.size() && t[pos].unicode() == c;
}
} // namespace

// Accepts a full date, a capital T, a time, an optional fraction and a mandatory zone; anything
// else gives an invalid QDateTime, which callers must test for. The result is in UTC.
QDateTime parse(QStringView t)
{
    // 0123456789012345678
    // YYYY-MM-DDTHH:MM:SS
    const int year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const int hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    // The digits are checked together with the separators between them, so "2024/05/01" fails here
    // although its numbers are fine.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !at(t, 4, u'-') ||
        !at(t, 7, u'-') || !at(t, 10, u'T') || !at(t, 13, u':') || !at(t, 16, u':'))
        return {};
    const QDate date(year, month, day);
    // QDate knows the month lengths and leap years. Second 60 is refused, so a leap second does
    // not parse.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return {};

    qsizetype pos = 19;
    int millis = 0;
    if (at(t, pos, u'.')) {
        ++pos;
        int count = 0;
        while (pos < t.size() && t[pos].unicode() >= u'0' && t[pos].unicode() <= u'9') {
            // Only the first three digits count and further ones are dropped without rounding:
            // ".1239" gives 123 ms.
            if (count < 3)
                millis = millis * 10 + (t[pos].unicode() - u'0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return {};
        // Pads a short fraction to milliseconds: ".5" is read as 5, then becomes 50 and 500.
        for (int i = count; i < 3; ++i)
            millis *= 10;
    }

    int offsetSeconds = 0;
    if (at(t, pos, u'Z')) {
        ++pos;
    } else if (at(t, pos, u'+') || at(t, pos, u'-')) {
        const int sign = at(t, pos, u'-') ? -1 : 1;
        const int oh = digits(t, pos + 1, 2), om = digits(t, pos + 4, 2);
        if (oh < 0 || om < 0 || !at(t, pos + 3, u':') || oh > 23 || om > 59)
            return {};
        // The sign covers hours and minutes alike: "-03:30" gives -(3 * 3600 + 30 * 60) = -12600
        // seconds.
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return {};
    }
    // Nothing may follow the zone, not even a space.
    if (pos != t.size())
        return {};

    const QDateTime local(date, QTime(hour, minute, second, millis), Qt::UTC);
    // The clock time was stored as if it were UTC, so the offset is taken away: 12:00 at +02:00
    // becomes 10:00 UTC.
    return local.addSecs(-offsetSeconds);
}

// The original offset is not kept. A time read as 12:00:00+02:00 is written as 10:00:00.000Z, with
// three digits of milliseconds.
QString format(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}
} // namespace rfc3339

// ---- Scalars ------------------------------------------------------------

QString readText(const Json& j)
{
    if (!j.is_string())
        failType("text");
    const auto& s = j.get_ref<const std::string&>();
    // The size is passed along, so a NUL character inside the text does not cut it short.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool readBool(const Json& j)
{
    if (!j.is_boolean())
        failType("a boolean");
    return j.get<bool>();
}

qint64 readInteger(const Json& j)
{
    // Unsigned has to be tested first: the library's is_number_integer() is true for unsigned
    // values too, and a value above the signed range would then wrap. A number with a fraction or
    // exponent, such as 5.0, is a float to the library and is refused.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw DecodeError(DecodeError::Kind::dataCorrupted, QStringLiteral("The number does not fit a 64-bit integer."));
        return qint64(v);
    }
    if (j.is_number_integer())
        return j.get<std::int64_t>();
    failType("an integer");
}

quint64 readUnsigned(const Json& j)
{
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>();
    // Unsigned values have already returned, so what is left here is an integer the parser stored
    // as signed because of its minus sign.
    if (j.is_number_integer())
        throw DecodeError(DecodeError::Kind::dataCorrupted, QStringLiteral("The number must not be negative."));
    failType("an unsigned integer");
}

double readNumber(const Json& j)
{
    if (!j.is_number())
        failType("a number");
    // Whole numbers are accepted as well; those beyond 2^53 may be rounded to the nearest double.
    return j.get<double>();
}

QDateTime readDate(const Json& j)
{
    // Checked before readText() so that the error asks for a timestamp and not just for text.
    if (!j.is_string())
        failType("an RFC 3339 timestamp string");
    const QString text = readText(j);
    const QDateTime date = rfc3339::parse(text);
    if (!date.isValid())
        throw DecodeError(DecodeError::Kind::dataCorrupted, QStringLiteral("Not an RFC 3339 timestamp: ") + text);
    return date;
}

QMap<QString, QString> readTextMap(const Json& j)
{
    requireObject(j);
    QMap<QString, QString> map;
    for (auto it = j.begin(); it != j.end(); ++it) {
        try {
            map.insert(QString::fromStdString(it.key()), readText(it.value()));
        } catch (DecodeError& e) {
            // The key comes from the data, so it is added directly as text. The bare throw passes
            // on the same error object with its longer path.
            e.path.prepend(QString::fromStdString(it.key()));
            throw;
        }
    }
    return map;
}

// The view points into `j`, so it must not be used after that value is changed or destroyed.
std::string_view readEnumText(const Json& j)
{
    if (j.is_null())
        throw DecodeError(DecodeError::Kind::valueNotFound, QStringLiteral("A required value is null."));
    if (!j.is_string())
        failType("text");
    return j.get_ref<const std::string&>();
}

void failUnknownRawValue()
{
    throw DecodeError(DecodeError::Kind::dataCorrupted, QStringLiteral("Not a known value of this setting."));
}

void requireObject(const Json& j)
{
    if (!j.is_object())
        failType("an object");
}

void requireArray(const Json& j)
{
    if (!j.is_array())
        failType("a list");
}

// Keeps an absent key apart from one that is present but null, in both the kind and the message.
void detail::failMissing(DecodeError::Kind kind)
{
    throw DecodeError(kind, kind == DecodeError::Kind::keyNotFound ? QStringLiteral("A required value is missing.")
                                                                   : QStringLiteral("A required value is null."));
}

JsonOut writeText(const QString& s)
{
    return s.toStdString();
}

JsonOut writeBool(bool b)
{
    return b;
}

JsonOut writeInteger(qint64 n)
{
    return std::int64_t(n);
}

JsonOut writeUnsigned(quint64 n)
{
    return std::uint64_t(n);
}

JsonOut writeNumber(double d)
{
    // JSON has no NaN or infinity, and the library would silently write null in their place.
    if (!std::isfinite(d))
        throw EncodeError(QStringLiteral("A number that is not finite cannot be written."));
    return d;
}

JsonOut writeDate(const QDateTime& d)
{
    return rfc3339::format(d).toStdString();
}

JsonOut writeTextMap(const QMap<QString, QString>& m)
{
    // Starts as an object so that an empty map is written as {} and not as null.
    JsonOut out = JsonOut::object();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out[it.key().toStdString()] = it.value().toStdString();
    return out;
}

// ---- Reading from tokens ---------------------------------------------------

namespace detail {

namespace {
// The bytes nlohmann's lexer reads, through a cursor the reader can move
// itself past a string it has read on its own.
struct Cursor {
    // The next byte to be read. It points into the caller's bytes, which are not copied.
    const char* at;
    const char* end;
};

struct CursorInput {
    using char_type = char;
    // A pointer, not a copy: the lexer and readString() must move the same position, or a string
    // read here would be read again by the lexer.
    Cursor* cursor;
    std::char_traits<char>::int_type get_character()
    {
        if (cursor->at == cursor->end)
            return std::char_traits<char>::eof();
        // Goes through to_int_type() so that a byte such as 0xFF is not mistaken for the end of
        // input.
        return std::char_traits<char>::to_int_type(*cursor->at++);
    }
};

// Four hex digits at `p` (within `end`), or -1.
int codeUnit(const char* p, const char* end)
{
    if (end - p < 4)
        return -1;
    unsigned int unit = 0;
    const auto [stop, failure] = std::from_chars(p, p + 4, unit, 16);
    // Testing `stop` matters: for "12G4" the conversion succeeds but ends after two digits.
    return failure == std::errc() && stop == p + 4 ? int(unit) : -1;
}

// Expects a code point that is no surrogate and at most U+10FFFF, which readString() ensures.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned int code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence of more than one byte at `p`,
// or 0: the same sequences the lexer takes (no overlong forms, no
// surrogates, nothing past U+10FFFF).
int sequenceLength(const unsigned char* p, const unsigned char* end)
{
    const auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
    const unsigned char lead = p[0];
    const std::ptrdiff_t left = end - p;
    if (in(lead, 0xC2, 0xDF))
        return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(lead, 0xE0, 0xEF)) {
        if (left < 3 || !in(p[2], 0x80, 0xBF))
            return 0;
        // The second byte has a narrower range after two leads: E0 needs at least A0 to rule out
        // overlong forms, and ED at most 9F to rule out surrogates.
        const bool second = lead == 0xE0 ? in(p[1], 0xA0, 0xBF) : lead == 0xED ? in(p[1], 0x80, 0x9F) : in(p[1], 0x80, 0xBF);
        return second ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
        if (left < 4 || !in(p[2], 0x80, 0xBF) || !in(p[3], 0x80, 0xBF))
            return 0;
        // F0 needs at least 90 to rule out overlong forms, and F4 at most 8F to stay within
        // U+10FFFF.
        const bool second = lead == 0xF0 ? in(p[1], 0x90, 0xBF) : lead == 0xF4 ? in(p[1], 0x80, 0x8F) : in(p[1], 0x80, 0xBF);
        return second ? 4 : 0;
    }
    return 0;
}
} // namespace

// The lexer holds a pointer to the cursor beside it, so this object must not be copied or moved
// once built; TokenReader keeps it on the heap.
struct TokenReader::Lexer {
    using Token = nlohmann::detail::lexer_base<Json>::token_type;

    explicit Lexer(const QByteArray& bytes)
        : cursor{bytes.constData(), bytes.constData() + bytes.size()}, lexer(CursorInput{&cursor}, false)
    {
    }

    // nlohmann's lexer takes a string a byte at a time, which made a long
    // text (a story idea pasted whole, a long passage) cost tens of
    // milliseconds a megabyte. A string is read here instead, from its
    // opening quote to its closing one; one the lexer would refuse, or
    // anything unusual, is left to the lexer from its opening quote, which
    // then answers exactly as before. Only between tokens: after a number
    // the lexer holds the byte that ended it, and before its first token it
    // has yet to pass a byte order mark.
    bool readString()
    {
        // Works on a copy of the position. Each return of false leaves the cursor where it was, so
        // the lexer starts again from the same byte.
        const char* p = cursor.at;
        while (p != cursor.end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        if (p == cursor.end || *p != '"')
            return false;
        const char* const start = p + 1;
        const char* run = start;
        bool escaped = false;
        p = start;
        while (p != cursor.end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                if (escaped) {
                    // Adds the plain text since the last escape. The view is then into
                    // `unescaped`, which a later string with escapes overwrites.
                    unescaped.append(run, p);
                    fastText = unescaped;
                } else {
                    // Without escapes the text is a view straight into the input, with no copy
                    // made.
                    fastText = std::string_view(start, std::size_t(p - start));
                }
                cursor.at = p + 1;
                return true;
            }
            // JSON does not allow raw control characters in a string, so the lexer is left to
            // refuse it.
            if (c < 0x20)
                return false;
            if (c < 0x80 && c != '\\') {
                ++p;
                continue;
            }
            if (c >= 0x80) {
                const int length = sequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                  reinterpret_cast<const unsigned char*>(cursor.end));
                if (length == 0)
                    return false;
                p += length;
                continue;
            }
            // A backslash: from here the text is built apart from the input.
            if (!escaped) {
                escaped = true;
                unescaped.clear();
            }
            // Copies the stretch of plain bytes before this escape; `run` is set past the escape
            // once it has been decoded.
            unescaped.append(run, p);
            if (cursor.end - p < 2)
                return false;
            const char kind = p[1];
            p += 2;
            switch (kind) {
            case '"': unescaped += '"'; break;
            case '\\': unescaped += '\\'; break;
            case '/': unescaped += '/'; break;
            case 'b': unescaped += '\b'; break;
            case 'f': unescaped += '\f'; break;
            case 'n': unescaped += '\n'; break;
            case 'r': unescaped += '\r'; break;
            case 't': unescaped += '\t'; break;
            case 'u': {
                const int unit = codeUnit(p, cursor.end);
                // A low surrogate may not come first; it is valid only as the second half of a
                // pair.
                if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                    return false;
                p += 4;
                unsigned int code = unsigned(unit);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (cursor.end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    const int low = codeUnit(p + 2, cursor.end);
                    if (low < 0xDC00 || low > 0xDFFF)
                        return false;
                    p += 6;
                    code = 0x10000 + ((unsigned(unit) - 0xD800) << 10) + (unsigned(low) - 0xDC00);
                }
                appendUtf8(unescaped, code);
                break;
            }
            default:
                return false;
            }
            run = p;
        }
        // The input ended before the closing quote.
        return false;
    }

    Cursor cursor;
    nlohmann::detail::lexer<Json, CursorInput> lexer;
    // Whether the lexer may read on from the cursor with nothing of its own held back.
    bool between = false;
    // Points into the input or into `unescaped`, so it holds only until the next token is read.
    std::string_view fastText;
    // Tells text() whether the latest string was read here or by the lexer.
    bool fast = false;
    std::string unescaped;
};

// The bytes are not copied, so they must outlive the reader and stay unchanged.
TokenReader::TokenReader(const QByteArray& bytes) : m_lexer(std::make_unique<Lexer>(bytes)) {}

// Defined here because destroying the Lexer needs its full type, which the header does not have.
TokenReader::~TokenReader() = default;

// Tries the quick string path first and otherwise asks the lexer. Each call replaces the current
// token, so its text or number must be taken before the next call.
JsonToken TokenReader::next()
{
    using Token = Lexer::Token;
    Lexer& l = *m_lexer;
    l.fast = l.between && l.readString();
    if (l.fast)
        return JsonToken::text;
    const Token token = l.lexer.scan();
    // In 12,"a" the lexer has already taken the comma in order to end the number. Reading a string
    // from the cursor now would return "a" and lose the comma, so the next token must come from
    // the lexer.
    l.between = token != Token::value_unsigned && token != Token::value_integer && token != Token::value_float;
    switch (token) {
    case Token::literal_null:
        return JsonToken::null;
    case Token::literal_true:
        return JsonToken::yes;
    case Token::literal_false:
        return JsonToken::no;
    case Token::value_string:
        return JsonToken::text;
    case Token::value_unsigned:
        return JsonToken::whole;
    case Token::value_integer:
        return JsonToken::negative;
    case Token::value_float:
        // The parser refuses a number beyond the range of a double.
        if (!std::isfinite(l.lexer.get_number_float()))
            throw NotStreamable{};
        return JsonToken::fraction;
    case Token::begin_array:
        return JsonToken::listStart;
    case Token::end_array:
        return JsonToken::listEnd;
    case Token::begin_object:
        return JsonToken::objectStart;
    case Token::end_object:
        return JsonToken::objectEnd;
    case Token::name_separator:
        return JsonToken::colon;
    case Token::value_separator:
        return JsonToken::comma;
    case Token::end_of_input:
        return JsonToken::end;
    default:
        // Covers text the lexer cannot accept.
        throw NotStreamable{};
    }
}

namespace {
bool isScalar(JsonToken token)
{
    switch (token) {
    case JsonToken::null:
    case JsonToken::yes:
    case JsonToken::no:
    case JsonToken::text:
    case JsonToken::whole:
    case JsonToken::negative:
    case JsonToken::fraction:
        return true;
    default:
        return false;
    }
}
} // namespace

// Expects `first` to be the token just read, and stops right after the value's last token. For
// {"a":[1]} it opens the object and the list, passes the 1, then closes both. The grammar is still
// checked, so skipped data cannot hide a malformed document.
void TokenReader::skip(JsonToken first)
{
    // Without recursion, however deep the value: the lists and objects open
    // around the value being passed over, innermost last.
    std::vector<JsonToken> open;
    JsonToken token = first;
    while (true) {
        // `token` begins a value.
        if (token == JsonToken::listStart || token == JsonToken::objectStart) {
            const bool object = token == JsonToken::objectStart;
            JsonToken inside = next();
            // An empty list or object is finished already and goes on below like a scalar, without
            // being pushed.
            if (inside != (object ? JsonToken::objectEnd : JsonToken::listEnd)) {
                // Too deep a value is left to the parser, which refuses it.
                if (open.size() >= maxDepth)
                    throw NotStreamable{};
                open.push_back(token);
                if (object) {
                    if (inside != JsonToken::text)
                        throw NotStreamable{};
                    expect(JsonToken::colon);
                    inside = next();
                }
                token = inside;
                continue;
            }
        } else if (!isScalar(token)) {
            // Also catches a trailing comma: in [1,] the closing bracket arrives where a value has
            // to begin.
            throw NotStreamable{};
        }
        // A value ended: go on in the list or object around it.
        while (true) {
            if (open.empty())
                return;
            const bool object = open.back() == JsonToken::objectStart;
            JsonToken after = next();
            if (after == (object ? JsonToken::objectEnd : JsonToken::listEnd)) {
                open.pop_back();
                continue;
            }
            if (after != JsonToken::comma)
                throw NotStreamable{};
            after = next();
            if (object) {
                if (after != JsonToken::text)
                    throw NotStreamable{};
                expect(JsonToken::colon);
                after = next();
            }
            token = after;
            break;
        }
    }
}

// The view holds only until the next call of next(), as both sources are reused.
std::string_view TokenReader::text() const
{
    if (m_lexer->fast)
        return m_lexer->fastText;
    return m_lexer->lexer.get_string();
}

// Meaningful only when the latest token was `whole`; negative() and fraction() are tied to their
// own tokens in the same way.
quint64 TokenReader::whole() const
{
    return m_lexer->lexer.get_number_unsigned();
}

qint64 TokenReader::negative() const
{
    return m_lexer->lexer.get_number_integer();
}

double TokenReader::fraction() const
{
    return m_lexer->lexer.get_number_float();
}

QString streamText(TokenReader& tokens, JsonToken first)
{
    if (first != JsonToken::text)
        throw NotStreamable{};
    const std::string_view text = tokens.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool streamBool(TokenReader&, JsonToken first)
{
    if (first != JsonToken::yes && first != JsonToken::no)
        throw NotStreamable{};
    return first == JsonToken::yes;
}

qint64 streamInteger(TokenReader& tokens, JsonToken first)
{
    // A whole number above 9223372036854775807 does not fit and falls through to the throw instead
    // of wrapping.
    if (first == JsonToken::whole && tokens.whole() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(tokens.whole());
    if (first == JsonToken::negative)
        return tokens.negative();
    throw NotStreamable{};
}

quint64 streamUnsigned(TokenReader& tokens, JsonToken first)
{
    if (first != JsonToken::whole)
        throw NotStreamable{};
    return tokens.whole();
}

double streamNumber(TokenReader& tokens, JsonToken first)
{
    switch (first) {
    case JsonToken::whole:
        return double(tokens.whole());
    case JsonToken::negative:
        return double(tokens.negative());
    case JsonToken::fraction:
        return tokens.fraction();
    default:
        throw NotStreamable{};
    }
}

QDateTime streamDate(TokenReader& tokens, JsonToken first)
{
    if (first != JsonToken::text)
        throw NotStreamable{};
    // A timestamp is short and plain ASCII: read from a buffer on the stack.
    const std::string_view text = tokens.text();
    // Left uninitialised on purpose of speed being harmless: only the first text.size() units are
    // filled and viewed.
    std::array<char16_t, 64> wide;
    if (text.size() > wide.size())
        throw NotStreamable{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Widening byte by byte is correct for ASCII alone, so other bytes give up here.
        if (c >= 0x80)
            throw NotStreamable{};
        wide[i] = c;
    }
    const QDateTime date = rfc3339::parse(QStringView(wide.data(), qsizetype(text.size())));
    if (!date.isValid())
        throw NotStreamable{};
    return date;
}

QMap<QString, QString> streamTextMap(TokenReader& tokens, JsonToken first)
{
    return streamMap<QString>(tokens, first, streamText);
}

// The view is short-lived like that of text(), so it must be matched before another token is read.
std::string_view streamEnumText(TokenReader& tokens, JsonToken first)
{
    if (first != JsonToken::text)
        throw NotStreamable{};
    return tokens.text();
}

} // namespace detail

namespace {
// Builds the document as nlohmann's own parser does, but where the input
// fails it keeps the byte offset and the kind of failure rather than an
// exception that quotes the input. A number beyond the range of a double
// fails here too, instead of escaping as an out-of-range error.
// A document nested past maxDepth is refused where it passes that depth,
// before more of it is read or built: no answer of the host's nests near it,
// and millions of nested lists would take a gigabyte to build.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // The false turns off the base's exceptions, so a failure is reported through parse_error()
    // and a false result.
    explicit DocumentBuilder(Json& root) : json_sax_dom_parser(root, false) {}

    // The base's methods are not virtual. These take effect because sax_parse() is a template that
    // calls through the type it is given; passed as a base pointer, the builder would count no
    // depth.
    bool start_object(std::size_t elements)
    {
        return deeper() && json_sax_dom_parser::start_object(elements);
    }
    bool end_object()
    {
        --depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t elements)
    {
        return deeper() && json_sax_dom_parser::start_array(elements);
    }
    bool end_array()
    {
        --depth;
        return json_sax_dom_parser::end_array();
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        failedAt = position;
        failure = error.id;
        // Returning false stops the parse at this point.
        return false;
    }

    std::size_t failedAt = 0;
    int failure = 0;
    std::size_t depth = 0;
    bool tooDeep = false;

    // Where the document passed maxDepth: just after the bracket that did.
    static qsizetype depthFailedAt(const QByteArray& bytes)
    {
        // The bracket callbacks are given no position, so the bytes are scanned a second time.
        // With a limit of 2, "[[[" would answer 3.
        std::size_t open = 0;
        bool inText = false;
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            const char c = bytes[at];
            if (inText) {
                // Steps over the escaped character, so that \" does not end the text.
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inText = false;
            } else if (c == '"') {
                inText = true;
            } else if (c == '[' || c == '{') {
                if (++open > maxDepth)
                    return at + 1;
            } else if (c == ']' || c == '}') {
                --open;
            }
        }
        return bytes.size();
    }

private:
    bool deeper()
    {
        // Counts the level before the base builds it; a false result stops the parse with the new
        // list or object not created.
        if (++depth <= maxDepth)
            return true;
        tooDeep = true;
        return false;
    }
};

// nlohmann's id of "number overflow parsing".
constexpr int numberOverflow = 406;
} // namespace

// Returns the complete document or throws a DecodeError with a byte position. Empty input and text
// after the document both fail as invalid JSON.
Json parse(const QByteArray& bytes)
{
    Json document;
    DocumentBuilder builder(document);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(bytes.cbegin(), bytes.cend(), &builder);
    } catch (const Json::exception&) {
        // Not reached for JSON text; no failure of the parser may escape as
        // anything but a DecodeError.
        parsed = false;
    }
    if (parsed)
        return document;
    // Tested first, because stopping for depth does not go through parse_error() and leaves
    // `failure` and `failedAt` at zero.
    if (builder.tooDeep)
        throw DecodeError(DecodeError::Kind::dataCorrupted,
                          QStringLiteral("The data nests deeper than %1 levels (at byte %2).")
                              .arg(qulonglong(maxDepth))
                              .arg(qulonglong(DocumentBuilder::depthFailedAt(bytes))));
    const QString description = builder.failure == numberOverflow
        ? QStringLiteral("The data holds a number beyond the range of a double (at byte %1).")
        : QStringLiteral("The data is not valid JSON (at byte %1).");
    throw DecodeError(DecodeError::Kind::dataCorrupted, description.arg(qulonglong(builder.failedAt)));
}

// Gives null for an absent key and for a value that is no object. A key holding JSON null gives a
// valid pointer to that null, so callers can tell the two apart.
const Json* detail::member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Expects a list; requireArray() is the check to make first.
const Json::array_t& detail::elements(const Json& list)
{
    return list.get_ref<const Json::array_t&>();
}

JsonOut detail::emptyObject()
{
    // A default-made JsonOut would be null and not {}.
    return JsonOut::object();
}

JsonOut detail::emptyList()
{
    return JsonOut::array();
}

JsonOut detail::null()
{
    return nullptr;
}

void detail::setMember(JsonOut& object, const char* key, JsonOut&& value)
{
    // Replaces the value when the key is already there.
    object[key] = std::move(value);
}

void detail::append(JsonOut& list, JsonOut&& value)
{
    list.push_back(std::move(value));
}

QByteArray dump(const JsonOut& json)
{
    // Writes compact JSON with characters beyond ASCII left as UTF-8. Invalid UTF-8 is replaced by
    // U+FFFD instead of making the library throw.
    const std::string text = json.dump(-1, ' ', false, JsonOut::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace wire
