#include "symbols.h"

#include <QCache>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

static void initSymbolResources()
{
    Q_INIT_RESOURCE(quillmere_symbols);
}

namespace Symbols {
namespace {

QString pathOf(const QString& name)
{
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

void ensureResources()
{
    static const bool done = [] {
        initSymbolResources();
        return true;
    }();
    Q_UNUSED(done);
}

// Renderers for (name, colour), bounded.
QSvgRenderer* renderer(const QString& name, const QColor& color)
{
    static QCache<QString, QSvgRenderer> cache(256);
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb);
    if (QSvgRenderer* hit = cache.object(key))
        return hit;
    QFile file(pathOf(name));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray svg = file.readAll();
    // The set draws in "currentColor"; give it the colour wanted (opaque; the
    // painter applies the alpha).
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    auto* r = new QSvgRenderer(svg);
    if (!r->isValid()) {
        delete r;
        return nullptr;
    }
    cache.insert(key, r);
    return r;
}

// The symbol rendered (opaque, antialiased) into a picture of whole pixels,
// `fx` and `fy` 64ths of a pixel in from its top left, for (name, colour,
// side, place within a pixel); bounded.
const QImage* rendered(const QString& name, const QColor& color, qreal side, int fx, int fy)
{
    static QCache<QString, QImage> cache(512);
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexRgb) + QLatin1Char('|') +
                        QString::number(side) + QLatin1Char('|') + QString::number(fx) + QLatin1Char('|') +
                        QString::number(fy);
    if (const QImage* hit = cache.object(key))
        return hit;
    QSvgRenderer* r = renderer(name, color);
    if (!r)
        return nullptr;
    const int extent = int(std::ceil(side + 1));
    auto* image = new QImage(extent, extent, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        r->render(&p, QRectF(fx / 64.0, fy / 64.0, side, side));
    }
    cache.insert(key, image, extent * extent * 4 / 1024 + 1);
    return cache.object(key);
}

} // namespace

bool has(const QString& name)
{
    ensureResources();
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QStringList names()
{
    ensureResources();
    QStringList out;
    for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList(QDir::Files, QDir::Name))
        out.append(file.chopped(4));
    return out;
}

void paint(QPainter* painter, const QRectF& box, const QString& name, const QColor& color)
{
    ensureResources();
    const qreal side = qMin(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // A painter that only moves what it draws (a widget's, at one device
    // pixel a point) draws the symbol as a picture rendered once for its
    // name, colour, size and place within a pixel: rendering the drawing
    // anew at every paint was most of the cost of drawing a toolbar or a
    // passage's controls, a fifth of a reading screen's first drawing.
    if (painter->deviceTransform().type() <= QTransform::TxTranslate && side > 0 && side <= 256) {
        const QPointF at = painter->deviceTransform().map(square.topLeft());
        // The place within a pixel, in 64ths: what antialiasing depends on.
        const int fx = qRound((at.x() - std::floor(at.x())) * 64) % 64;
        const int fy = qRound((at.y() - std::floor(at.y())) * 64) % 64;
        const QImage* picture = rendered(name, color, side, fx, fy);
        if (!picture)
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * color.alphaF());
        painter->drawImage(QPointF(square.x() - fx / 64.0, square.y() - fy / 64.0), *picture);
        painter->restore();
        return;
    }
    QSvgRenderer* r = renderer(name, color);
    if (!r)
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * color.alphaF());
    r->render(painter, square);
    painter->restore();
}

QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio)
{
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(&painter, QRectF(0, 0, size, size), name, color);
    return pm;
}

} // namespace Symbols
