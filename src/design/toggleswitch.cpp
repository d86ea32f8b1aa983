#include "toggleswitch.h"

#include "clickguard.h"
#include "focusring.h"
#include "ink.h"
#include "kit.h"
#include "theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(bool on, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setRadius(this, 10);
    ClickGuard::guard(this);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isChecked()); });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::setOn(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor accent = Theme::paletteFor(this).base.resolve();
    QColor fill = isOn() ? accent : Ink::sunken.resolve();
    if (!isEnabled())
        fill = Kit::withOpacity(fill, 0.45);
    Kit::fillRounded(p, track, radius, fill);
    p.setPen(QPen(isOn() ? Kit::withOpacity(accent, 0.6) : Ink::hairlineLit.resolve(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = isOn() ? track.right() - 2 - knob : track.left() + 2;
    QColor knobColor = isOn() ? Ink::page.resolve() : Ink::proseDim.resolve();
    if (!isEnabled())
        knobColor = Kit::withOpacity(knobColor, 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
