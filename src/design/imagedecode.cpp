#include "imagedecode.h"

#include <QBuffer>
#include <QImageReader>
#include <QPromise>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>
#include <cmath>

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

std::optional<DecodedImage> decode(const QByteArray& bytes, const DecodeBound& bound)
{
    if (bytes.isEmpty())
        return std::nullopt;
    static const bool limited = [] {
        QImageReader::setAllocationLimit(allocationLimitMB);
        return true;
    }();
    Q_UNUSED(limited);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize announced = reader.size();
    if (!announced.isValid() || announced.isEmpty())
        return std::nullopt;
    // The bound is of the picture as drawn; the reader scales before it turns.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    DecodeBound unturned = bound;
    if (turned)
        unturned.device.transpose();
    const QSize target = targetSize(announced, unturned);
    const bool readScaled = target != announced && readsScaled(reader.format());
    const qint64 pixels = qint64(announced.width()) * announced.height();
    if (pixels > (readScaled ? maxPixels : maxWholePixels))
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

QFuture<std::optional<DecodedImage>> decodeLater(QByteArray bytes, DecodeBound bound)
{
    auto promise = std::make_shared<QPromise<std::optional<DecodedImage>>>();
    QFuture<std::optional<DecodedImage>> future = promise->future();
    promise->start();
    workers().start([promise, bytes = std::move(bytes), bound] {
        promise->addResult(decode(bytes, bound));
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
