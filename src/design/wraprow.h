#pragma once

// The flow layout: items left to right at their ideal sizes, a new row whenever
// the next item would cross the available width. The line breaking is a pure
// function (solve); the layout caches its result per width.

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class WrapRow : public QLayout {
    Q_OBJECT
public:
    struct Flow {
        QList<QRectF> frames;
        QSizeF size{0, 0};
    };
    // Measures item `index` for a proposed width (none: its ideal size).
    using Measure = std::function<QSizeF(int index, std::optional<qreal> width)>;

    static Flow solve(int count, std::optional<qreal> within, qreal spacing, qreal rowSpacing, const Measure& measure);

    WrapRow(qreal spacing, qreal rowSpacing, QWidget* parent = nullptr);
    ~WrapRow() override;

    // How many times items were measured (for tests of the cache).
    int measureCount() const { return m_measures; }
    // The arrangement for a width, from the cache when it was solved for that width.
    const Flow& flowFor(std::optional<qreal> width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QSizeF measure(int index, std::optional<qreal> width) const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
    qreal m_rowSpacing;
    mutable std::optional<std::optional<qreal>> m_limit; // the width the cached flow was solved for
    mutable std::optional<Flow> m_flow;
    mutable int m_measures = 0;
};
