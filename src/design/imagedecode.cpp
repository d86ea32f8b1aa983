#include "imagedecode.h"

#include <QBuffer>
#include <QImageReader>

namespace ImageDecode {

std::optional<DecodedImage> decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImageReader::setAllocationLimit(allocationLimitMB);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > maxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSizeF size = image.deviceIndependentSize();
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    return DecodedImage{std::move(image), size.width() / size.height()};
}

} // namespace ImageDecode
