#pragma once

// Named symbols ("lock.fill", "arrow.triangle.branch", …) drawn from the
// bundled open-licensed icon set. One table (symbols.tsv) maps each name to its
// icon; the build makes them the resource ":/symbols/<name>.svg". Nothing here
// depends on a desktop icon theme.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace Symbols {

bool has(const QString& name);
QStringList names();
// Paints the symbol into `box` (kept square and centred) in `color`. An unknown
// name paints nothing.
void paint(QPainter* painter, const QRectF& box, const QString& name, const QColor& color);
// The symbol as a pixmap of `size` logical pixels at `devicePixelRatio`.
QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace Symbols
