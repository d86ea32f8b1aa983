#pragma once

// A drawing (SVG) from the host, checked before the drawing reader takes it.
// That reader inflates a compressed drawing whole, however large it grows,
// and draws what it is given, however often the drawing reuses its parts;
// so a compressed drawing is inflated here, under a cap on its size and on
// time, and a drawing is read only when what it would draw is bounded: its
// elements each counted as often as they are drawn (an element reused by
// `<use>` once for every use, through uses of uses), the nesting that makes,
// and the pixels of the pictures it embeds. A picture it names outside
// itself (the reader would open a file of this computer by that name) is
// refused. Internal to picture decoding (ImageDecode).

#include <QByteArray>
#include <optional>

namespace SvgDrawing {

struct Limits {
    // The drawing's text, inflated.
    qint64 bytes = 16LL * 1024 * 1024;
    // Inflating it.
    qint64 inflateMs = 2000;
    // Elements drawn, each as often as it is drawn.
    qint64 elements = 100'000;
    // Elements within elements, reuses followed.
    int depth = 200;
    // The pictures embedded in it, all together (the reader reads each whole).
    qint64 embeddedPixels = 16LL * 1024 * 1024;
};

// Whether `bytes` begin as gzip does (the form of a compressed drawing).
bool isCompressed(const QByteArray& bytes);

// `bytes` inflated from one gzip member with nothing after it; nothing when
// they are not one, when what comes out would pass limits.bytes, or when
// inflating takes longer than limits.inflateMs.
std::optional<QByteArray> inflated(const QByteArray& bytes, const Limits& limits = {});

// Whether the drawing's text is well formed and what it would draw is within `limits`.
bool fits(const QByteArray& text, const Limits& limits = {});

} // namespace SvgDrawing
