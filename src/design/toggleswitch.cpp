#include "toggleswitch.h"

#include "ink.h"
#include "kit.h"
#include "theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString& name, bool on, QWidget* parent)
    : QAbstractButton(parent), m_on(on)
{
    setCheckable(true);
    setChecked(on);
    setAccessibleName(name);
    setToolTip(Kit::plainToolTip(name));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_on); });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::setOn(bool on)
{
    m_on = on;
    setChecked(on);
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor accent = Theme::paletteFor(this).base.resolve(dark);
    Kit::fillRounded(p, track, radius, m_on ? accent : Ink::sunken.resolve(dark));
    Kit::strokeRounded(p, track, radius, m_on ? accent : Ink::hairlineLit.resolve(dark));
    const qreal knob = track.height() - 4;
    const qreal x = m_on ? track.right() - 2 - knob : track.left() + 2;
    Kit::fillRounded(p, QRectF(x, track.top() + 2, knob, knob), knob / 2,
                     m_on ? Ink::surface.resolve(dark) : Ink::muted.resolve(dark));
}
