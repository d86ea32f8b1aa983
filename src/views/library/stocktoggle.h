#pragma once

// The small capsule in the library's bar that flips the interface between the
// light and the dark scheme. It offers the other scheme of the one drawn now
// and always chooses a fixed stock, never the system's.

#include "appearance.h"

#include <QAbstractButton>

class StockToggle final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;  // "sun.max" or "moon"
        QString word;    // shown: "LIGHT" or "DARK"
        QString spoken;  // accessible name and tooltip
        Appearance::Stock chooses = Appearance::Stock::light;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(bool dark);

    explicit StockToggle(Appearance& appearance, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();

    Appearance& m_appearance;
};
