/*
 * Draws a voice's sample button in one of three states and keeps its spoken name, tooltip, spinner
 * and progress ring in step. Each change of state ends in refresh(), which starts the timer for a
 * playing sample and stops it otherwise. While it runs, tick() asks the narrator how far the
 * sample has come, and the next paint draws that share. A click changes nothing here: the owner
 * acts on it and hands the new state in through setState().
 */
#include "voices/auditionbutton.h"

#include "common/smallspinner.h"
#include "kit.h"
#include "media/narrator.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

AuditionButton::AuditionButton(AuditionButtonArgs args, QWidget* parent)
    : QAbstractButton(parent), m_narrator(args.narrator), m_voiceID(std::move(args.voiceID)),
      m_name(std::move(args.name)), m_timer(new QTimer(this))
{
    setObjectName(args.identifier);
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &AuditionButton::tick);
    m_spinner = new SmallSpinner(Ink::muted, this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A small spinner, about six tenths of the disc.
    m_spinner->setGeometry(QRect(0, 0, 16, 16).translated(8, 8));
    m_spinner->hide();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Set directly, since setState() returns early for the state already held: a button that
    // starts idle would get no name or tooltip.
    m_state = args.state;
    refresh();
}

void AuditionButton::setState(AuditionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    refresh();
}

QString AuditionButton::spokenName() const
{
    switch (m_state) {
    case AuditionState::idle: return tr("Hear ") + m_name;
    case AuditionState::loading: return tr("Loading ") + m_name;
    case AuditionState::playing: return tr("Stop ") + m_name;
    }
    return {};
}

QString AuditionButton::spokenValue() const
{
    switch (m_state) {
    case AuditionState::idle: return {};
    case AuditionState::loading: return tr("Loading");
    case AuditionState::playing: return tr("Playing");
    }
    return {};
}

void AuditionButton::refresh()
{
    setAccessibleName(spokenName());
    // The value of the button as assistive technology reads it.
    setAccessibleDescription(spokenValue());
    // The voice's name is the host's: never read as markup.
    setToolTip(Kit::plainToolTip(spokenName()));
    m_spinner->setVisible(m_state == AuditionState::loading);
    // Clears the last sample's share, so a button that stops playing reports 0.
    m_progress = 0;
    if (m_state == AuditionState::playing) {
        // Fetches the share at once; the first timeout comes only after 250 ms.
        tick();
        m_timer->start();
    } else {
        m_timer->stop();
    }
    update();
}

void AuditionButton::tick()
{
    // Without a narrator the ring stays empty. A share outside 0 to 1 is cut to that range, so the
    // arc never passes one full turn.
    m_progress = m_narrator ? qBound(0.0, m_narrator->previewProgress(m_voiceID), 1.0) : 0.0;
    update();
}

void AuditionButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AuditionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AuditionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AccentPalette accent = Theme::paletteFor(this);
    const QRectF disc = QRectF(rect()).adjusted(3, 3, -3, -3);  // 26 x 26, centred

    QColor fill;
    QColor ring;
    switch (m_state) {
    case AuditionState::idle:
        fill = Ink::hairline.withOpacity(m_hovered ? 1.0 : 0.55).resolve();
        ring = Ink::hairlineLit.resolve();
        break;
    case AuditionState::loading:
        fill = Ink::hairline.resolve();
        ring = accent.base.resolve();
        break;
    case AuditionState::playing:
        fill = accent.base.withOpacity(0.16).resolve();
        ring = accent.base.resolve();
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, 1));
    // Half a pixel in, so the ring's 1-pixel stroke lies inside the disc's edge.
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));

    if (m_state == AuditionState::playing) {
        if (m_progress > 0) {
            // Arc angles count in sixteenths of a degree, counter-clockwise from three o'clock: 90
            // * 16 is the top, and a negative span runs clockwise. A share of 0.25 gives a span of
            // -1440, a quarter turn. The inset of 1.25 is half the pen's width, which keeps the
            // stroke inside the disc.
            QPen pen(accent.lit.resolve(), 2.5);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // From the top, clockwise.
            p.drawArc(disc.adjusted(1.25, 1.25, -1.25, -1.25), 90 * 16, -int(std::lround(m_progress * 360 * 16)));
        }
        Symbols::paint(&p, QRectF(0, 0, 9.5, 9.5).translated(disc.center() - QPointF(4.75, 4.75)),
                       QStringLiteral("stop.fill"), accent.lit.resolve());
    } else if (m_state == AuditionState::idle) {
        // Moved back by 4.5 instead of half its width, 5.25, so the play icon sits 0.75 right of
        // the centre.
        Symbols::paint(&p, QRectF(0, 0, 10.5, 10.5).translated(disc.center() - QPointF(4.5, 5.25)),
                       QStringLiteral("play.fill"), Ink::proseDim.resolve());
    }
}
