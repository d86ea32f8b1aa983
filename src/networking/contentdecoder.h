#pragma once

// The content coding of a reply body (Content-Encoding), undone here rather
// than inside libcurl so that the end of a compressed body is checked: a
// gzip or deflate stream cut short whose framing still looks whole (a
// Content-Length equal to the cut, a closed connection, a last chunk) is no
// body. Internal to the host client (HttpExchange).
//
// What comes out never depends on how the body was cut into pieces on its
// way: a deflate body's first bytes are held until they tell whether a zlib
// wrapper comes.

#include <QByteArray>
#include <memory>
#include <optional>

class ContentDecoder
{
public:
    enum class Coding { identity, gzip, deflate };
    enum class Outcome { ok, overLimit, unreadable };

    // The coding named by the Content-Encoding lines, joined by commas
    // ("gzip", "x-gzip", "deflate"; "identity" and empty items add nothing;
    // none at all: identity); nothing for any other coding, or for two
    // codings applied one after the other.
    static std::optional<Coding> codingOf(const QByteArray& contentEncoding);
    // The value sent as Accept-Encoding: the codings this decoder undoes.
    static const char* accepted() { return "gzip, deflate"; }

    explicit ContentDecoder(Coding coding = Coding::identity);
    ~ContentDecoder();
    ContentDecoder(ContentDecoder&&) noexcept;
    ContentDecoder& operator=(ContentDecoder&&) noexcept;

    // Decodes `size` coded bytes onto `out`, stopping once `out` would pass
    // `limit` bytes (overLimit). Bytes after the end of a gzip member start
    // the next member.
    Outcome feed(const char* data, qsizetype size, QByteArray& out, qint64 limit);
    // Whether the coded body so far ends where its coding says it ends
    // (always for identity).
    bool isComplete() const;

private:
    struct Stream;
    Outcome inflateInto(const char* data, qsizetype size, QByteArray& out, qint64 limit);

    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    // A deflate body's first bytes, until there are enough to tell its wrapping.
    QByteArray m_head;
};
