#pragma once

// One plan on offer as a card: its name and price, its tagline, what it
// includes, and the button that buys it ("Opening…" while its checkout link
// is fetched). Highlighted plans sit on a faint accent wash.

#include "accountbilling.h"
#include "smallcontrols.h"

#include <functional>

class EmberButton;

class PlanCard final : public Panel {
    Q_OBJECT
public:
    struct Args {
        // This plan's checkout is being opened.
        bool opening = false;
        // Any checkout or the portal is being opened.
        bool disabled = false;
        std::function<void()> choose = {};
    };

    // The price, a space, then "a month" for the interval "month" (exactly),
    // else the interval as the host wrote it.
    static QString priceLine(const AccountBilling::Plan& plan);

    PlanCard(const AccountBilling::Plan& plan, Args args, QWidget* parent = nullptr);

    EmberButton* button() const { return m_button; }

private:
    EmberButton* m_button;
};

// A feature line: a check mark and the text.
class FeatureRow final : public QWidget {
    Q_OBJECT
public:
    FeatureRow(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
