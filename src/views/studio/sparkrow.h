#pragma once

// One story idea in the idea rail: the card that makes it the premise (marked
// while it is the premise) and the button that hides an offered idea or
// deletes a saved one.

#include "drafting/sparklibrary.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class GlyphButton;
class InkLabel;

// The idea card: the premise in the serif face beside a marker bar.
class SparkCard final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SparkCard(QWidget* parent = nullptr);

    void present(const Spark& spark, bool isOn);
    bool isOn() const { return m_on; }
    InkLabel* premiseLabel() const { return m_premise; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {} // checked follows isOn only

private:
    InkLabel* m_premise;
    bool m_on = false;
};

class SparkRow final : public QWidget {
    Q_OBJECT
public:
    SparkRow(const Spark& spark, bool isOn, std::function<void()> onUse, std::function<void()> onHide,
             QWidget* parent = nullptr);

    const Spark& spark() const { return m_spark; }
    bool isOn() const { return m_card->isOn(); }
    // The same idea again (its text may have changed), on or off.
    void setSpark(const Spark& spark, bool isOn);
    SparkCard* card() const { return m_card; }
    GlyphButton* hideButton() const { return m_hide; }

private:
    Spark m_spark;
    SparkCard* m_card;
    GlyphButton* m_hide;
};
