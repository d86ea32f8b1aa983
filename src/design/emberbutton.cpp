#include "emberbutton.h"

#include "fonts.h"
#include "kit.h"
#include "theme.h"

#include <QPainter>

EmberButton::EmberButton(const QString& text, EmberButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(text);
    setFont(Fonts::ui(14, Fonts::Weight::medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void EmberButton::setButtonStyle(EmberButtonStyle style)
{
    m_style = style;
    update();
}

EmberButton::Look EmberButton::look() const
{
    const bool dark = Theme::instance().isDark();
    const QColor on = m_style.tint.value_or(Theme::instance().palette().base).resolve(dark);
    Look look;
    const bool enabled = isEnabled();
    look.text = !enabled ? Ink::muted.resolve(dark) : m_style.filled ? Ink::page.resolve(dark) : on;
    look.fill = (enabled && m_style.filled) ? on : Ink::raised.resolve(dark);
    look.fillOpacity = (enabled && isDown()) ? 0.78 : 1.0;
    look.outline = (enabled && m_style.filled) ? Ink::clear.resolve(dark) : Ink::hairlineLit.resolve(dark);
    return look;
}

QSize EmberButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 32, qMax(32, fm.height())};
}

QSize EmberButton::minimumSizeHint() const
{
    return sizeHint();
}

void EmberButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look l = look();
    const QRectF r = rect();
    Kit::fillRounded(p, r, 8, Kit::withOpacity(l.fill, l.fillOpacity));
    Kit::strokeRounded(p, r, 8, l.outline);
    p.setPen(l.text);
    p.setFont(font());
    p.drawText(r.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}
