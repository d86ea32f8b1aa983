#pragma once

// The content coding of a reply body (Content-Encoding), undone here rather
// than inside libcurl so that the end of a compressed body is checked: a
// gzip or deflate stream cut short whose framing still looks whole (a
// Content-Length equal to the cut, a closed connection, a last chunk) is no
// body. Internal to the host client (HttpExchange).

#include <QByteArray>
#include <memory>
#include <optional>

class ContentDecoder
{
public:
    enum class Coding { identity, gzip, deflate };
    enum class Outcome { ok, overLimit, unreadable };

    // The coding named by a Content-Encoding value ("gzip", "x-gzip",
    // "deflate", "identity" or none); nothing for any other.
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
    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
};
