#pragma once

// A view set off as an aside: inset 12 on its leading edge, with a 1-wide
// rule in the given colour (at 0.6 opacity) along that edge, as tall as the
// content. The rule takes no part in layout and is not read aloud.

#include "ink.h"

#include <QWidget>

class RuledAside : public QWidget
{
    Q_OBJECT
public:
    RuledAside(QWidget* content, AdaptiveColor rule, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    void setRuleColor(AdaptiveColor rule);
    // The colour drawn, opacity included.
    QColor drawnRule() const { return m_rule.withOpacity(0.6).resolve(); }

    static constexpr int inset = 12;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_content;
    AdaptiveColor m_rule;
};
