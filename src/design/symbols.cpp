#include "symbols.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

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
    QSvgRenderer* r = renderer(name, color);
    if (!r)
        return;
    const qreal side = qMin(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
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
