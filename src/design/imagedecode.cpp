#include "imagedecode.h"

#include "svgdrawing.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QPromise>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ImageDecode {

namespace {

// Formats whose readers build only the scaled image (libjpeg scales while it
// decodes; a drawing is rendered at the size asked). Every other reader
// builds the whole image first, scaling only afterwards.
bool readsScaled(const QByteArray& format)
{
    const QByteArray f = format.toLower();
    return f == "jpeg" || f == "jpg" || f == "svg" || f == "svgz";
}

quint32 bigEndian16(const QByteArray& bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 8) | quint8(bytes[at + 1]);
}

// The memory libjpeg takes for the picture's coefficients before it shows a
// pixel, in bytes: none when the picture comes in one scan of all its
// components; the whole picture's blocks, at its full size however small it
// is read, when it comes in several (progressive, or a component a scan).
// Reads the header up to the first scan, passing over stray bytes between
// segments as libjpeg does; a header that ends first counts as several scans.
qint64 jpegCoefficientBytes(const QByteArray& bytes)
{
    bool progressive = false;
    int components = 0;
    qint64 blocks = 0;
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xff || quint8(bytes[at + 1]) == 0xff) {
            ++at; // stray or fill bytes
            continue;
        }
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2; // markers without a length
            continue;
        }
        const qsizetype length = qsizetype(bigEndian16(bytes, at + 2));
        const qsizetype body = at + 4;
        if (length < 2 || body + length - 2 > bytes.size())
            break;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && length >= 8 && length >= 8 + 3 * quint8(bytes[body + 5])) {
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            const qint64 height = bigEndian16(bytes, body + 1);
            const qint64 width = bigEndian16(bytes, body + 3);
            components = quint8(bytes[body + 5]);
            const auto sampling = [&](int c) {
                const quint8 factors = quint8(bytes[body + 6 + 3 * c + 1]);
                return std::pair<qint64, qint64>(std::max(1, factors >> 4),
                                                 std::max(1, factors & 0x0f));
            };
            qint64 hMax = 1, vMax = 1;
            for (int c = 0; c < components; ++c) {
                hMax = std::max(hMax, sampling(c).first);
                vMax = std::max(vMax, sampling(c).second);
            }
            blocks = 0;
            for (int c = 0; c < components; ++c) {
                const auto [h, v] = sampling(c);
                // Whole blocks, and at most one more group of the component's on each side.
                blocks += ((width * h + 8 * hMax - 1) / (8 * hMax) + h) *
                          ((height * v + 8 * vMax - 1) / (8 * vMax) + v);
            }
        } else if (marker == 0xda && length >= 3 && components > 0) {
            const bool allInOne = quint8(bytes[body]) >= components;
            return progressive || !allInOne ? blocks * 64 * 2 : 0;
        }
        at = body + length - 2;
    }
    return blocks * 64 * 2;
}

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The real size of the picture an icon or cursor file (ICO, CUR) is read as:
// its first entry's own PNG or bitmap header, for the directory's size is only
// a claim. Nothing when the entry cannot be told.
std::optional<QSize> iconPictureSize(const QByteArray& bytes)
{
    if (bytes.size() < 6 + 16 || littleEndian(bytes, 4, 2) == 0)
        return std::nullopt;
    const qsizetype at = qsizetype(littleEndian(bytes, 6 + 12, 4));
    if (at < 6 + 16 || at > bytes.size() - 24)
        return std::nullopt;
    if (bytes.mid(at, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        if (bytes.mid(at + 12, 4) != "IHDR")
            return std::nullopt;
        const auto bigEndian32 = [&](qsizetype from) {
            return (bigEndian16(bytes, from) << 16) | bigEndian16(bytes, from + 2);
        };
        const quint32 width = bigEndian32(at + 16), height = bigEndian32(at + 20);
        if (width > 0x7fff || height > 0x7fff)
            return QSize(0x7fff, 0x7fff); // past every bound
        return QSize(int(width), int(height));
    }
    // A bitmap's height counts its colours and its mask: twice the picture's.
    const qint32 width = qint32(littleEndian(bytes, at + 4, 4));
    const qint32 height = qint32(littleEndian(bytes, at + 8, 4));
    if (width <= 0 || height == 0 || width > 0x7fff || height > 0xfffe || height < -0xfffe)
        return QSize(0x7fff, 0x7fff);
    return QSize(int(width), int(std::abs(height) / 2));
}

// One worker; at the end of the process it finishes the picture it is on.
struct Workers {
    QThreadPool pool;
    Workers()
    {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("picture decoding"));
    }
    ~Workers()
    {
        pool.clear();
        pool.waitForDone();
    }
};
Q_GLOBAL_STATIC(Workers, sharedWorkers)

} // namespace

QSize targetSize(QSize announced, const DecodeBound& bound)
{
    if (bound.device.isEmpty() || announced.isEmpty())
        return announced;
    QSize fitted = announced.scaled(bound.device, bound.fills ? Qt::KeepAspectRatioByExpanding
                                                              : Qt::KeepAspectRatio);
    // Cropped to its box, a very long picture need not be read at its whole length.
    if (bound.fills)
        fitted = fitted.scaled(fitted.boundedTo(bound.device * 4), Qt::KeepAspectRatio);
    if (fitted.width() >= announced.width() || fitted.height() >= announced.height())
        return announced;
    return fitted.expandedTo(QSize(1, 1));
}

void limitAllocations()
{
    QImageReader::setAllocationLimit(allocationLimitMB);
}

std::optional<DecodedImage> decode(const QByteArray& bytes, const DecodeBound& bound)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // The drawing reader takes any gzip file for a compressed drawing and
    // inflates all of it: it is inflated here instead, under the drawing's
    // bounds, and must then be a drawing.
    QByteArray readable = bytes;
    const bool compressed = SvgDrawing::isCompressed(bytes);
    if (compressed) {
        std::optional<QByteArray> plain = SvgDrawing::inflated(bytes);
        if (!plain || SvgDrawing::isCompressed(*plain))
            return std::nullopt;
        readable = std::move(*plain);
    }
    QBuffer buffer;
    buffer.setData(readable);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Told from the first bytes only; a drawing is checked before it is read.
    const QByteArray format = reader.format().toLower();
    const bool drawing = format == "svg" || format == "svgz";
    if (compressed && !drawing)
        return std::nullopt;
    if (drawing && !SvgDrawing::fits(readable))
        return std::nullopt;
    QSize announced = reader.size();
    // The icon reader names no format; its files are told by their header.
    const bool icon = (format.isEmpty() || format == "ico" || format == "cur") && readable.size() >= 6 &&
                      littleEndian(readable, 0, 2) == 0 &&
                      (littleEndian(readable, 2, 2) == 1 || littleEndian(readable, 2, 2) == 2);
    if (icon) {
        const std::optional<QSize> real = iconPictureSize(readable);
        if (!real)
            return std::nullopt;
        announced = *real;
    }
    if (!announced.isValid() || announced.isEmpty())
        return std::nullopt;
    // The bound is of the picture as drawn; the reader scales before it turns.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    DecodeBound unturned = bound;
    if (turned)
        unturned.device.transpose();
    const QSize target = targetSize(announced, unturned);
    const bool readScaled = target != announced && readsScaled(format);
    const qint64 pixels = qint64(announced.width()) * announced.height();
    if (pixels > (readScaled ? maxPixels : maxWholePixels))
        return std::nullopt;
    // A JPEG read in several scans holds every block of the whole picture.
    if ((format == "jpeg" || format == "jpg") && jpegCoefficientBytes(bytes) > maxDecoderBytes)
        return std::nullopt;
    if (target != announced)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const qreal aspect = turned ? qreal(announced.height()) / announced.width()
                                : qreal(announced.width()) / announced.height();
    if (!(aspect > 0) || !std::isfinite(aspect))
        return std::nullopt;
    return DecodedImage{std::move(image), aspect};
}

QThreadPool& workers()
{
    return sharedWorkers()->pool;
}

QFuture<std::optional<DecodedImage>> decodeLater(QByteArray bytes, DecodeBound bound,
                                                 const QObject* requester)
{
    auto promise = std::make_shared<QPromise<std::optional<DecodedImage>>>();
    QFuture<std::optional<DecodedImage>> future = promise->future();
    promise->start();
    // Read on the worker: a guard only tells whether its object is gone yet.
    workers().start([promise, bytes = std::move(bytes), bound, guarded = requester != nullptr,
                     wanted = QPointer<const QObject>(requester)] {
        // A picture whose view went while it waited (its story closed, say) is not read.
        promise->addResult(guarded && !wanted ? std::nullopt : decode(bytes, bound));
        promise->finish();
    });
    return future;
}

QSize deviceBound(const QWidget* widget, QSizeF largest)
{
    const qreal ratio = widget->devicePixelRatioF();
    QSizeF logical = largest;
    if (const QScreen* screen = widget->screen())
        logical = logical.boundedTo(QSizeF(screen->geometry().size()));
    if (!(logical.width() > 0) || !(logical.height() > 0))
        return {};
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

} // namespace ImageDecode
