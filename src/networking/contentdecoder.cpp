#include "contentdecoder.h"

#include <array>
#include <zlib.h>

struct ContentDecoder::Stream {
    z_stream z{};
    bool started = false;
    // At the end of a member (or of the deflate stream) and nothing after it yet.
    bool ended = false;
    // A deflate body may come without its zlib wrapper; tried once, at the start.
    bool triedRaw = false;

    explicit Stream(int windowBits) { started = inflateInit2(&z, windowBits) == Z_OK; }
    ~Stream()
    {
        if (started)
            inflateEnd(&z);
    }
};

std::optional<ContentDecoder::Coding> ContentDecoder::codingOf(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity")
        return Coding::identity;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::gzip;
    if (coding == "deflate")
        return Coding::deflate;
    return std::nullopt;
}

namespace {

// 15 bits of window; +16: gzip only; plain 15: zlib; -15: raw deflate.
constexpr int kGzipWindow = 15 + 16;
constexpr int kZlibWindow = 15;
constexpr int kRawWindow = -15;

} // namespace

ContentDecoder::ContentDecoder(Coding coding) : m_coding(coding)
{
    if (coding != Coding::identity)
        m_stream = std::make_unique<Stream>(coding == Coding::gzip ? kGzipWindow : kZlibWindow);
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
        Bytef* const before = s.z.next_in;
        const uInt offered = s.z.avail_in;
        s.z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        s.z.avail_out = uInt(chunk.size());
        const int result = inflate(&s.z, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR && m_coding == Coding::deflate && !s.triedRaw &&
            s.z.total_out == 0) {
            // No zlib wrapper: the same bytes again, as raw deflate.
            s.triedRaw = true;
            if (inflateReset2(&s.z, kRawWindow) != Z_OK)
                return Outcome::unreadable;
            s.z.next_in = before;
            s.z.avail_in = offered;
            continue;
        }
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
