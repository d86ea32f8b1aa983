#pragma once

// The page colour behind a screen, with a faint accent glow across its top 340 points.

#include <QWidget>

class QPainter;

class PageBackground : public QWidget {
    Q_OBJECT
public:
    explicit PageBackground(QWidget* parent = nullptr);

    // The page around `widget`, if it lies on one.
    static PageBackground* under(const QWidget* widget);
    // Paints on `painter`, which paints `widget`, the page as it shows under
    // `region` of the widget (in the widget's coordinates): for a widget that
    // nothing but the page lies under, which may then be drawn as opaque and
    // drawn again alone. False (and nothing painted) when no page holds it.
    static bool paintUnder(const QWidget* widget, QPainter& painter, const QRegion& region);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Paints `region` of the page, given in the page's coordinates, shifted by `offset`.
    void paintPage(QPainter& painter, const QRegion& region, QPoint offset) const;
};
