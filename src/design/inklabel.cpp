#include "inklabel.h"

#include "theme.h"

InkLabel::InkLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    connect(&Theme::instance(), &Theme::changed, this, &InkLabel::restyle);
    restyle();
}

void InkLabel::setColor(AdaptiveColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    restyle();
}

void InkLabel::restyle()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_color.resolve());
    setPalette(p);
}

InkLabel* wrapped(InkLabel* label)
{
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}
