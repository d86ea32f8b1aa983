#pragma once

// The small indeterminate activity indicator of progress rows and cards: the
// kit's spinner, turning while the widget is visible. It stands beside words
// that say what is under way, so screen readers pass over it, unless it is
// given words of its own to be heard by.

#include "ink.h"

#include <QWidget>

class SpinTicker;

class SmallSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(AdaptiveColor color = Ink::muted, QWidget* parent = nullptr,
                          const QString& spokenName = {});

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    AdaptiveColor m_color;
    SpinTicker* m_ticker;
};
