/*
 * Builds a plain-text label whose colour token is resolved again on each theme change; the label
 * is the connection's context, so the connection ends with it.
 */
#include "common/inklabel.h"

#include "theme.h"

#include <QLabel>

QLabel* inkLabel(const QString& text, AdaptiveColor color, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    const auto restyle = [label, color] {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color.resolve());
        label->setPalette(p);
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, label, restyle);
    return label;
}
