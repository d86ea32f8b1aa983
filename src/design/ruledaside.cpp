/*
 * Holds one content widget in a layout and paints the rule itself, from a colour kept unresolved
 * until each paint.
 */
#include "ruledaside.h"

#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

RuledAside::RuledAside(QWidget* content, AdaptiveColor rule, QWidget* parent)
    : QWidget(parent), m_content(content), m_rule(rule)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes this aside the content's parent, so the content is deleted with it.
    layout->addWidget(content);
    // A repaint is enough: drawnRule() resolves the colour afresh.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void RuledAside::setRuleColor(AdaptiveColor rule)
{
    if (m_rule == rule)
        return;
    m_rule = rule;
    update();
}

void RuledAside::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.fillRect(QRectF(rtl ? width() - 1 : 0, 0, 1, height()), drawnRule());
}
