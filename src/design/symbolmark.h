#pragma once

// A named symbol drawn in one colour token, recoloured with the scheme. It
// only decorates words that stand beside it, so screen readers pass over it.

#include "ink.h"

#include <QWidget>

class SymbolMark final : public QWidget {
    Q_OBJECT
public:
    // The symbol is `size` across, centred in a fixed square with `margin`
    // of room on each side.
    SymbolMark(QString symbol, qreal size, AdaptiveColor color, QWidget* parent = nullptr, qreal margin = 0);
    void setSymbol(QString symbol, AdaptiveColor color);
    const QString& symbol() const { return m_symbol; }
    AdaptiveColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    AdaptiveColor m_color;
    qreal m_size;
};
