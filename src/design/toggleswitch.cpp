/*
 * Draws the switch and turns a click into a request. The base class's checked flag is the one
 * record of the position: setOn writes it, a click only reads it, and look() picks the colours
 * from it at each paint.
 */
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
    // A click leaves the checked flag alone, so isChecked() is still the shown position here and
    // its negation is the one asked for.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isChecked()); });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// setChecked does not emit clicked, so setting the position from a toggleRequested handler raises
// no second request.
void ToggleSwitch::setOn(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    update();
}

ToggleSwitch::Look ToggleSwitch::look() const
{
    const QColor accent = Theme::paletteFor(this).base.resolve();
    Look l;
    l.track = isOn() ? accent : Ink::sunken.resolve();
    l.edge = isOn() ? Kit::withOpacity(accent, 0.6) : Ink::edge.resolve();
    l.knob = isOn() ? Ink::page.resolve() : Ink::proseDim.resolve();
    if (!isEnabled()) {
        l.track = Kit::withOpacity(l.track, 0.45);
        l.knob = Kit::withOpacity(l.knob, 0.6);
    }
    return l;
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const Look l = look();
    Kit::fillRounded(p, track, radius, l.track);
    p.setPen(QPen(l.edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    const qreal knob = track.height() - 4;
    // At 34 by 20 the track spans 1 to 33 and the knob is 14 wide: x is 3 when off, 17 when on.
    const qreal x = isOn() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(l.knob);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
