#pragma once

// Turns image bytes from the host into a displayable image and its aspect ratio.
// Decoding is bounded: oversized images are refused before any pixels are
// allocated, and the reader runs under an explicit allocation limit.

#include <QByteArray>
#include <QImage>

#include <optional>

struct DecodedImage {
    QImage image;
    qreal aspect; // width divided by height
};

namespace ImageDecode {
// The largest image accepted, in pixels (width × height).
constexpr qint64 maxPixels = 64LL * 1024 * 1024;
// The allocation limit given to the image reader, in megabytes.
constexpr int allocationLimitMB = 512;

std::optional<DecodedImage> decode(const QByteArray& bytes);
} // namespace ImageDecode
