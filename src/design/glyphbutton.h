#pragma once

// A small icon button: exactly 32 high and at least 32 wide, with an optional
// one-word caption under the icon, a hover highlight and a busy state that
// swaps the icon for a spinner and ignores clicks. One that shows and hides
// something (a column) is a toggle: it says whether that is shown now.
// Compact, in a row short of room, it keeps less room either side of its
// symbol: as wide as the least target (CompactFit), still 32 high.

#include "ink.h"

#include <QAbstractButton>

#include <optional>

class SpinTicker;

class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(const QString& systemImage, const QString& name, std::optional<QString> caption,
                AdaptiveColor tint, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setTint(AdaptiveColor tint);
    // Another symbol, or another name (its accessible name and hover help).
    void setSymbol(const QString& systemImage);
    void setName(const QString& name);
    const QString& symbol() const { return m_symbol; }
    // Makes it a toggle, on or off: checkable and checked while on, so
    // assistive technology hears which. A click only asks (`triggered`);
    // the owner sets the position once it did what was asked.
    void setOn(bool on);
    bool isOn() const { return isCheckable() && isChecked(); }
    bool isHovering() const { return m_hovering; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    struct Look {
        bool showsSpinner;
        QColor glyph; // colour of symbol or spinner
        qreal highlightOpacity;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The button's action: a click while enabled and not busy.
    void triggered();

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    // The position follows setOn only.
    void nextCheckState() override {}

private:
    QString m_symbol;
    std::optional<QString> m_caption;
    AdaptiveColor m_tint;
    bool m_busy = false;
    bool m_hovering = false;
    bool m_compact = false;
    SpinTicker* m_ticker;
};
