#include "inklabel.h"

#include "kit.h"
#include "theme.h"

#include <QEvent>

InkLabel::InkLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    Kit::readAsTheKitDoes();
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

int InkLabel::heightForWidth(int width) const
{
    // A layout asks a wrapped label's height many times over as it settles
    // (for its minimum, its hint and its place, at each level above it), and
    // QLabel lays the whole text out again for every question.
    const Measured now{.text = text(),
                       .wordWrap = wordWrap(),
                       .margin = margin(),
                       .indent = indent(),
                       .alignment = int(alignment()),
                       .format = int(textFormat())};
    if (!(now == m_measured)) {
        m_measured = now;
        m_heights.clear();
    }
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

bool InkLabel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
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
