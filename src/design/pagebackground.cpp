#include "pagebackground.h"

#include "kit.h"
#include "theme.h"

#include <QImage>
#include <QPixmap>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kGlowHeight = 340;
constexpr int kGlowTile = 128;

// The glow over the page as an opaque tile, dithered: the accent at 5.5 %
// fades over 340 pixels through only a few levels of each channel, which a
// plain gradient shows as bands. Each pixel is rounded after a small,
// fixed per-pixel offset, so neighbouring pixels mix the two nearest levels
// in the proportion of the exact colour.
QPixmap glowTile(const QColor& page, const QColor& base)
{
    static QPixmap cached;
    static QRgb cachedPage = 0, cachedBase = 0;
    if (!cached.isNull() && cachedPage == page.rgb() && cachedBase == base.rgb())
        return cached;
    QImage tile(kGlowTile, kGlowHeight, QImage::Format_RGB32);
    const double pr = page.red(), pg = page.green(), pb = page.blue();
    for (int y = 0; y < kGlowHeight; ++y) {
        // The gradient's stops: 0.055 at the top edge, clear at the bottom.
        const double a = 0.055 * (1.0 - (y + 0.5) / kGlowHeight);
        const double r = pr + (base.red() - pr) * a, g = pg + (base.green() - pg) * a,
                     b = pb + (base.blue() - pb) * a;
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < kGlowTile; ++x) {
            // A fixed hash of the position, spread evenly over [0, 1).
            quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const double offset = (h & 0xFFFF) / 65536.0;
            const auto level = [offset](double v) { return qBound(0, int(std::floor(v + offset)), 255); };
            line[x] = qRgb(level(r), level(g), level(b));
        }
    }
    cached = QPixmap::fromImage(tile);
    cachedPage = page.rgb();
    cachedBase = base.rgb();
    return cached;
}

} // namespace

PageBackground::PageBackground(QWidget* parent)
    : QWidget(parent)
{
    // It fills all it is asked to paint: nothing under it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PageBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintPage(p, event->region(), QPoint());
}

PageBackground* PageBackground::under(const QWidget* widget)
{
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<PageBackground*>(up))
            return page;
        if (up->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool PageBackground::paintUnder(const QWidget* widget, QPainter& painter, const QRegion& region)
{
    const PageBackground* page = under(widget);
    if (!page)
        return false;
    const QPoint at = widget->mapTo(page, QPoint(0, 0));
    painter.save();
    page->paintPage(painter, region.translated(at), -at);
    painter.restore();
    return true;
}

void PageBackground::paintPage(QPainter& p, const QRegion& region, QPoint offset) const
{
    // Only what was exposed, each piece of it clipped to one rectangle and the
    // glow copied tile by tile: a tiled or clipped-to-a-region fill this tall
    // would be shared out to worker threads at every small repaint (a caret,
    // a streaming line) of what lies on the page.
    const QColor page = Ink::page.resolve();
    const QColor base = Theme::instance().palette().base.resolve();
    const QPixmap tile = glowTile(page, base);
    const QRect glow(0, 0, width(), qMin(height(), kGlowHeight));
    for (const QRect& exposed : region) {
        p.setClipRect(exposed.translated(offset));
        p.fillRect(exposed.translated(offset), page);
        const QRect lit = exposed & glow;
        if (lit.isEmpty())
            continue;
        for (int x = lit.left() - lit.left() % kGlowTile; x <= lit.right(); x += kGlowTile) {
            const QRect piece = QRect(x, 0, kGlowTile, kGlowHeight) & lit;
            p.drawPixmap(piece.topLeft() + offset, tile, piece.translated(-x, 0));
        }
    }
    p.setClipping(false);
}
