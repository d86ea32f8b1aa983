#include "svgdrawing.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QHash>
#include <QImageReader>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>
#include <vector>
#include <zlib.h>

namespace SvgDrawing {

namespace {

// Inflated in slices, so that the clock is read often whatever the input holds.
constexpr qsizetype kSliceIn = 256 * 1024;
constexpr qsizetype kSliceOut = 256 * 1024;

bool named(QStringView qualifiedName, QStringView local)
{
    // Read without namespaces, as the drawing reader reads: "xlink:href", "svg:use".
    return qualifiedName == local ||
           (qualifiedName.endsWith(local) && qualifiedName.size() > local.size() &&
            qualifiedName.at(qualifiedName.size() - local.size() - 1) == QLatin1Char(':'));
}

// Whether a picture an `<image>` names may be read, adding its pixels to `pixels`.
// The drawing reader reads a reference beginning "data" as embedded bytes
// (from its last "base64," on, or as a data address, by version), and any
// other as a file name. Only the one form both readings agree on is taken:
// "data:<type>;base64,<bytes>".
bool embeddedFits(QStringView reference, qint64& pixels, const Limits& limits)
{
    const QStringView ref = reference.trimmed();
    if (ref.isEmpty())
        return true; // names nothing; nothing is read
    const qsizetype comma = ref.indexOf(QLatin1Char(','));
    const qsizetype at = ref.lastIndexOf(QLatin1String(";base64,"));
    if (!ref.startsWith(QLatin1String("data:")) || at < 0 || at + 7 != comma)
        return false;
    QByteArray data = QByteArray::fromBase64(ref.mid(comma + 1).toLatin1());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    // A drawing within a drawing would be read with none of these checks.
    if (format.isEmpty() || format == "svg" || format == "svgz")
        return false;
    const QSize size = reader.size();
    if (!size.isValid())
        return false;
    pixels += qint64(size.width()) * size.height();
    return pixels <= limits.embeddedPixels;
}

} // namespace

bool isCompressed(const QByteArray& bytes)
{
    return bytes.size() >= 2 && quint8(bytes.at(0)) == 0x1f && quint8(bytes.at(1)) == 0x8b;
}

std::optional<QByteArray> inflated(const QByteArray& bytes, const Limits& limits)
{
    z_stream z{};
    // 15 bits of window, +16: gzip only.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return std::nullopt;
    const QDeadlineTimer deadline(limits.inflateMs);
    QByteArray out;
    qsizetype fed = 0;
    bool whole = false;
    for (;;) {
        if (z.avail_in == 0 && fed < bytes.size()) {
            const qsizetype slice = std::min(kSliceIn, bytes.size() - fed);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + fed));
            z.avail_in = uInt(slice);
            fed += slice;
        }
        // One byte past the cap is enough to know the cap is passed.
        const qsizetype held = out.size();
        const qsizetype room = std::min<qsizetype>(kSliceOut, limits.bytes + 1 - held);
        out.resize(held + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + held);
        z.avail_out = uInt(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        out.resize(held + room - qsizetype(z.avail_out));
        if (result == Z_STREAM_END) {
            // Nothing may follow the member.
            whole = z.avail_in == 0 && fed == bytes.size();
            break;
        }
        if ((result != Z_OK && result != Z_BUF_ERROR) || out.size() > limits.bytes ||
            deadline.hasExpired())
            break;
        // Everything taken in, room left over, and no end: the member was cut short.
        if (fed == bytes.size() && z.avail_in == 0 && z.avail_out > 0)
            break;
    }
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

bool fits(const QByteArray& text, const Limits& limits)
{
    if (text.size() > limits.bytes)
        return false;
    // Each element, in the order it opens: what it draws within it (its
    // children, and for a use what that names).
    std::vector<std::vector<qsizetype>> within;
    std::vector<QStringList> uses;
    QHash<QString, QList<qsizetype>> byID;
    std::vector<qsizetype> open;
    qint64 pixels = 0;
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (qint64(within.size()) >= limits.elements || qsizetype(open.size()) >= limits.depth)
            return false;
        const qsizetype index = qsizetype(within.size());
        within.emplace_back();
        uses.emplace_back();
        if (!open.empty())
            within[size_t(open.back())].push_back(index);
        open.push_back(index);
        const QStringView name = xml.name();
        const bool use = named(name, u"use");
        const bool image = named(name, u"image");
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const QStringView key = attribute.qualifiedName();
            if (key == u"id" || key == u"xml:id") {
                byID[attribute.value().toString()].append(index);
            } else if (named(key, u"href")) {
                // The reader drops the first character of a use's reference, a "#" or not.
                if (use && !attribute.value().isEmpty())
                    uses.back().append(attribute.value().mid(1).toString());
                if (image && !embeddedFits(attribute.value(), pixels, limits))
                    return false;
            }
        }
    }
    if (xml.hasError())
        return false;
    // Each use draws at least one element for what it names (an id given to
    // several elements names each, the most it may draw): past the bound in
    // uses alone, the drawing is past it in all.
    qint64 used = 0;
    for (size_t i = 0; i < uses.size(); ++i) {
        for (const QString& id : std::as_const(uses[i])) {
            for (const qsizetype target : byID.value(id)) {
                if (++used > limits.elements)
                    return false;
                within[i].push_back(target);
            }
        }
    }
    // Drawn elements and depth of each, following uses, without recursion (a
    // chain of uses is as deep as the drawing is long); a use that reaches
    // itself is refused, as the reader refuses it.
    enum : char { unseen, entered, counted };
    std::vector<char> state(within.size(), unseen);
    std::vector<qint64> drawn(within.size(), 0);
    std::vector<int> depth(within.size(), 0);
    struct Visit {
        qsizetype element;
        size_t next;
    };
    std::vector<Visit> path;
    for (qsizetype root = 0; root < qsizetype(within.size()); ++root) {
        if (state[size_t(root)] != unseen)
            continue;
        state[size_t(root)] = entered;
        path.push_back({root, 0});
        while (!path.empty()) {
            Visit& visit = path.back();
            const auto& inner = within[size_t(visit.element)];
            if (visit.next < inner.size()) {
                const qsizetype next = inner[visit.next++];
                if (state[size_t(next)] == entered)
                    return false;
                if (state[size_t(next)] == unseen) {
                    state[size_t(next)] = entered;
                    path.push_back({next, 0});
                }
                continue;
            }
            qint64 count = 1;
            int deepest = 0;
            for (const qsizetype element : inner) {
                count = std::min(count + drawn[size_t(element)], limits.elements + 1);
                deepest = std::max(deepest, depth[size_t(element)]);
            }
            if (count > limits.elements || deepest + 1 > limits.depth)
                return false;
            drawn[size_t(visit.element)] = count;
            depth[size_t(visit.element)] = deepest + 1;
            state[size_t(visit.element)] = counted;
            path.pop_back();
        }
    }
    return true;
}

} // namespace SvgDrawing
