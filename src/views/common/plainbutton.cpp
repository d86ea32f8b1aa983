/*
 * Builds a flat button showing its title alone, and sets its text colours again from the token on
 * each theme change.
 */
#include "common/plainbutton.h"

#include "kit.h"
#include "theme.h"

QPushButton* plainButton(const QString& title, AdaptiveColor color, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 0px; background: transparent; }"));
    const auto restyle = [button, color] {
        QPalette p = button->palette();
        // The first call sets the colour for all groups, so the disabled one, at 0.45 opacity, has
        // to be set after it.
        p.setColor(QPalette::ButtonText, color.resolve());
        p.setColor(QPalette::Disabled, QPalette::ButtonText, Kit::withOpacity(color.resolve(), 0.45));
        button->setPalette(p);
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, button, restyle);
    return button;
}
