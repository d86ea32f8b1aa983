#pragma once

// The appearance sheet, the whole content of the settings window: the three
// colour-scheme cards, the ten accent swatches, the chosen-accent line and a
// free colour picker. It reads and changes only the Appearance model; every
// change is applied and stored by the model at once.

#include "appearance.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class ScrollPane;

// One colour-scheme card: a miniature page in fixed colours, and its caption.
class StockSwatch : public QAbstractButton {
    Q_OBJECT
public:
    StockSwatch(Appearance::Stock option, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    static QString symbol(Appearance::Stock option);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    Appearance::Stock m_option;
    bool m_on = false;
};

// One accent swatch: a 24-point dot with a ring when chosen.
class AccentDot : public QAbstractButton {
    Q_OBJECT
public:
    AccentDot(const AccentSwatch& swatch, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    const AccentSwatch& swatch() const { return m_swatch; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override {}

private:
    AccentSwatch m_swatch;
    AccentPalette m_palette;
    bool m_on = false;
};

class AppearanceView : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceView(Appearance& appearance, QWidget* parent = nullptr);

    // The chosen-accent line's text and spoken label for an accent value.
    static QString chosenText(quint32 hex);
    static QString chosenSpoken(quint32 hex);
    // The shelves: the swatches in two rows of five.
    static QList<QList<AccentSwatch>> shelves();

    QAbstractButton* resetButton() const { return m_reset; }
    QWidget* chosenLine() const { return m_chosen; }
    ScrollPane* pane() const { return m_pane; }
    // What the colour picker delivers (also used when the picker dialog closes).
    void pickColour(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    Appearance& m_appearance;
    QList<StockSwatch*> m_cards;
    QList<AccentDot*> m_dots;
    QAbstractButton* m_reset;
    QWidget* m_chosen;
    ScrollPane* m_pane;
};
