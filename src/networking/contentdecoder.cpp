#include "contentdecoder.h"

#include <algorithm>
#include <array>
#include <utility>
#include <zlib.h>

struct ContentDecoder::Stream {
    z_stream z{};
    bool started = false;
    // At the end of a member (or of the deflate stream) and nothing after it yet.
    bool ended = false;

    explicit Stream(int windowBits) { started = inflateInit2(&z, windowBits) == Z_OK; }
    ~Stream()
    {
        if (started)
            inflateEnd(&z);
    }
};

std::optional<ContentDecoder::Coding> ContentDecoder::codingOf(const QByteArray& contentEncoding)
{
    std::optional<Coding> coding;
    for (const QByteArray& item : contentEncoding.split(',')) {
        const QByteArray name = item.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            continue;
        // Two codings would need undoing one after the other: this decoder undoes one.
        if (coding)
            return std::nullopt;
        if (name == "gzip" || name == "x-gzip")
            coding = Coding::gzip;
        else if (name == "deflate")
            coding = Coding::deflate;
        else
            return std::nullopt;
    }
    return coding.value_or(Coding::identity);
}

namespace {

// 15 bits of window; +16: gzip only; plain 15: zlib; -15: raw deflate.
constexpr int kGzipWindow = 15 + 16;
constexpr int kZlibWindow = 15;
constexpr int kRawWindow = -15;

// A zlib wrapper's header: two bytes.
constexpr qsizetype kZlibHeader = 2;

// Whether a deflate body opens with a zlib header: the deflate method with a
// window of at most 32 KiB, and a check that makes both bytes a multiple of
// 31. Raw deflate cannot begin so: its first block would have to be a stored
// one whose padding bits are not zero.
bool opensWithZlibHeader(const QByteArray& head)
{
    const auto method = quint8(head.at(0));
    const auto flags = quint8(head.at(1));
    return (method & 0x0f) == 8 && (method >> 4) <= 7 && ((method << 8) | flags) % 31 == 0;
}

} // namespace

ContentDecoder::ContentDecoder(Coding coding) : m_coding(coding)
{
    // A deflate body's stream starts once its first bytes tell its wrapping.
    if (coding == Coding::gzip)
        m_stream = std::make_unique<Stream>(kGzipWindow);
}

ContentDecoder::~ContentDecoder() = default;
ContentDecoder::ContentDecoder(ContentDecoder&&) noexcept = default;
ContentDecoder& ContentDecoder::operator=(ContentDecoder&&) noexcept = default;

ContentDecoder::Outcome ContentDecoder::feed(const char* data, qsizetype size, QByteArray& out,
                                             qint64 limit)
{
    if (m_coding == Coding::identity) {
        if (out.size() + size > limit)
            return Outcome::overLimit;
        out.append(data, size);
        return Outcome::ok;
    }
    if (m_coding == Coding::deflate && !m_stream) {
        // Decided on the body's first bytes, however the network split them.
        const qsizetype take = std::min(size, kZlibHeader - m_head.size());
        m_head.append(data, take);
        data += take;
        size -= take;
        if (m_head.size() < kZlibHeader)
            return Outcome::ok;
        m_stream = std::make_unique<Stream>(opensWithZlibHeader(m_head) ? kZlibWindow : kRawWindow);
        const QByteArray head = std::exchange(m_head, QByteArray());
        const Outcome opened = inflateInto(head.constData(), head.size(), out, limit);
        if (opened != Outcome::ok)
            return opened;
    }
    return inflateInto(data, size, out, limit);
}

ContentDecoder::Outcome ContentDecoder::inflateInto(const char* data, qsizetype size,
                                                    QByteArray& out, qint64 limit)
{
    Stream& s = *m_stream;
    if (!s.started)
        return Outcome::unreadable;
    std::array<char, 16 * 1024> chunk;
    s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s.z.avail_in = 0;
    qsizetype left = size;
    // The last round filled the output: zlib may hold more of it.
    bool full = false;
    for (;;) {
        if (s.z.avail_in == 0 && left > 0) {
            s.z.avail_in = uInt(std::min<qsizetype>(left, 1 << 30));
            left -= s.z.avail_in;
        }
        if (s.z.avail_in == 0 && !full)
            break;
        if (s.ended) {
            if (s.z.avail_in == 0)
                break;
            // Only gzip has members after the first; deflate ends once.
            if (m_coding != Coding::gzip || inflateReset(&s.z) != Z_OK)
                return Outcome::unreadable;
            s.ended = false;
        }
        const uInt offered = s.z.avail_in;
        s.z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        s.z.avail_out = uInt(chunk.size());
        const int result = inflate(&s.z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return Outcome::unreadable;
        const qsizetype made = qsizetype(chunk.size() - s.z.avail_out);
        if (out.size() + made > limit)
            return Outcome::overLimit;
        out.append(chunk.data(), made);
        full = s.z.avail_out == 0;
        if (result == Z_STREAM_END) {
            s.ended = true;
            full = false;
        } else if (made == 0 && s.z.avail_in == offered && offered > 0) {
            return Outcome::unreadable; // no way forward with these bytes
        }
    }
    return Outcome::ok;
}

bool ContentDecoder::isComplete() const
{
    return m_coding == Coding::identity || (m_stream && m_stream->ended);
}
