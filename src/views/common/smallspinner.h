#pragma once

// The small indeterminate activity indicator of progress rows and cards: the
// kit's spinner, turning while the widget is visible.

#include "ink.h"

#include <QWidget>

class SpinTicker;

class SmallSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(AdaptiveColor color = Ink::muted, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    AdaptiveColor m_color;
    SpinTicker* m_ticker;
};
