#pragma once

// A slider between two opposite qualities of a story, from -100 (fully toward
// the left pole) through 0 (neutral) to 100 (fully toward the right pole),
// moving in steps of 5; and a small status capsule with a dot or a spinner.

#include "ink.h"

#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QSlider;
class SpinTicker;

class BipolarSlider : public QWidget {
    Q_OBJECT
public:
    BipolarSlider(const QString& leftPole, const QString& rightPole, int value, QWidget* parent = nullptr);

    // The pole words of a draft control, by its raw value ("groundedFantasy", …).
    static std::optional<std::pair<QString, QString>> poles(const QString& controlRawValue);
    // The value as shown between the pole words, and as spoken.
    static QString reading(int value);
    static QString spoken(int value, const QString& leftPole, const QString& rightPole);
    // The whole number nearest to a slider number, halves away from zero.
    static int nearest(double sliderValue);

    int value() const { return m_value; }
    // Sets the shown value without reporting it.
    void setValue(int value);
    QSlider* slider() const { return m_slider; }
    bool leftEmphasised() const { return m_value <= -13; }
    bool rightEmphasised() const { return m_value >= 13; }
    QString readingText() const;
    QString spokenText() const { return spoken(m_value, m_left, m_right); }

signals:
    // The reader moved the slider to a new value (a multiple of 5).
    void valueChanged(int value);

private:
    void restyle();
    QString m_left;
    QString m_right;
    int m_value;
    QLabel* m_leftLabel;
    QLabel* m_readingLabel;
    QLabel* m_rightLabel;
    QSlider* m_slider;
};

class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& text, AdaptiveColor tint, bool isWorking, QWidget* parent = nullptr);
    void setWorking(bool working);
    bool isWorking() const { return m_working; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    AdaptiveColor m_tint;
    bool m_working;
    SpinTicker* m_ticker;
};
