#pragma once

// Turns image bytes from the host into a displayable image and its aspect
// ratio, at no more than the size it is drawn at.
//
// Decoding is bounded: a picture is read straight at the size shown where its
// format allows (JPEG, SVG), and others are read whole only up to a modest
// size and then scaled; an image announced larger, or a JPEG whose scans would
// hold more than maxDecoderBytes, is refused before any pixels are allocated,
// and the reader runs under the allocation limit the program sets at its start
// (limitAllocations). A drawing (SVG) is read only within the bounds
// SvgDrawing checks, a compressed one inflated under them first. decodeLater
// does the work on a worker thread, one picture at a time, so that neither the
// interface waits nor several large reads add up; a picture whose requester
// is gone by the time the worker reaches it is dropped unread.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <optional>

class QObject;
class QThreadPool;
class QWidget;

struct DecodedImage {
    QImage image;
    qreal aspect; // width divided by height, of the picture as announced
};

// The largest size, in device pixels, at which a picture is drawn: fitted
// inside it, or (fills) covering it and cropped. An empty size: as announced.
struct DecodeBound {
    QSize device;
    bool fills = false;
};

namespace ImageDecode {
// The largest image accepted, in pixels (width × height), when its format
// reads it straight at a smaller size shown.
constexpr qint64 maxPixels = 64LL * 1024 * 1024;
// The largest image read whole (any other format, or no smaller size shown).
constexpr qint64 maxWholePixels = 16LL * 1024 * 1024;
// The allocation limit given to the image reader, in megabytes.
constexpr int allocationLimitMB = 96;
// Sets that limit for the whole process. Called once, when the program
// starts, before any picture is read on any thread.
void limitAllocations();
// The most a reader may hold besides the image: a JPEG that comes in several
// scans (progressive) keeps all of its coefficients, two bytes a sample at
// its whole size, however small it is read.
constexpr qint64 maxDecoderBytes = qint64(allocationLimitMB) * 1024 * 1024;

// The size to read an image announced at `announced` for `bound`: never
// larger than announced, never past the bound (a picture that fills its box
// keeps no more than four box sizes of its long side).
QSize targetSize(QSize announced, const DecodeBound& bound);

std::optional<DecodedImage> decode(const QByteArray& bytes, const DecodeBound& bound = {});
// decode, on the decoding worker; the future finishes on that thread. When
// `requester` is given and is destroyed before the worker starts on the
// picture, the picture is not decoded and the future gives nothing.
QFuture<std::optional<DecodedImage>> decodeLater(QByteArray bytes, DecodeBound bound,
                                                 const QObject* requester = nullptr);
// The decoding worker: one thread.
QThreadPool& workers();

// The bound for a picture that `widget` draws at most `largest` (in its own
// pixels) at its screen's device pixel ratio, and never past that screen.
QSize deviceBound(const QWidget* widget, QSizeF largest);
} // namespace ImageDecode
