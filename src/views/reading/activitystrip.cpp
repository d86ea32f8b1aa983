/*
 * Draws the progress of a passage being written as a header button with a pulsing dot and a
 * collapsible list of steps. setGeneration turns the generation state into verb, status and steps,
 * and refreshes only the parts that differ. The header and the dot hold no copy of that state:
 * they read it from the strip whenever they paint, so a change has to be followed by an update()
 * of the widget concerned. The pulse is a chain of single timers that starts when the strip is
 * first shown, stops when it is hidden and resumes when it is shown again.
 */
#include "activitystrip.h"

#include "announcer.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "motionpreference.h"
#include "smallcontrols.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QEasingCurve>

namespace {

// The header: dot, verb, status and chevron on one button that opens the trail.
class StripHeader : public QAbstractButton {
public:
    explicit StripHeader(ActivityStrip* strip) : QAbstractButton(strip), m_strip(strip)
    {
        setObjectName(QStringLiteral("activity.header"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, 32}; }
    // Handed over after construction because the dot needs the header as its parent first. Until
    // then m_dot is null, which placeDot allows for.
    void setDot(QWidget* dot)
    {
        m_dot = dot;
        placeDot();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        placeDot();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AccentPalette& accent = Theme::instance().palette();
        qreal x = 12;
        const qreal mid = height() / 2.0;
        // The dot (from x = 12, 6 wide) is a widget of its own, PulseDot.
        x += 6 + 8;
        const QFont verbFont = Fonts::tracked(Fonts::ui(11.5, Fonts::Weight::semibold), 0.8);
        painter.setFont(verbFont);
        painter.setPen(accent.lit.resolve());
        const int verbWidth = QFontMetrics(verbFont).horizontalAdvance(m_strip->verb());
        painter.drawText(QRectF(x, 0, verbWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_strip->verb());
        x += verbWidth + 8;
        // The chevron is 9 wide and 12 from the right edge: in a header 240 wide it starts at 219,
        // and the status may run from the verb's end to 215.
        const qreal chevronX = width() - 12 - 9;
        const QFont statusFont = Fonts::ui(11.5);
        painter.setFont(statusFont);
        painter.setPen(Ink::muted.resolve());
        // In a narrow header the room left can fall below zero, so the width for eliding is held
        // at 0 or more.
        const QString status = QFontMetrics(statusFont).elidedText(m_strip->status(), Qt::ElideRight,
                                                                   int(std::max<qreal>(0, chevronX - 4 - x)));
        painter.drawText(QRectF(x, 0, chevronX - 4 - x, height()), Qt::AlignVCenter | Qt::AlignLeft, status);
        Symbols::paint(&painter, QRectF(chevronX, mid - 4.5, 9, 9),
                       m_strip->isExpanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"),
                       Ink::faint.resolve());
    }

private:
    void placeDot()
    {
        // One pixel is added on each side for the antialiased edge. In a header 32 tall the dot is
        // at (12, 13), 6 by 6, and its widget at (11, 12), 8 by 8.
        if (m_dot)
            m_dot->setGeometry(ActivityStrip::dotRect(height()).toAlignedRect().adjusted(-1, -1, 1, 1));
    }

    ActivityStrip* m_strip;
    QWidget* m_dot = nullptr;
};

// The pulsing dot on a square of its own that it fills with the strip's
// ground first: opaque, so each step of the pulse draws these few pixels and
// nothing under them (the header, the strip, the bar and the window behind).
class PulseDot : public QWidget {
public:
    PulseDot(ActivityStrip* strip, QWidget* header) : QWidget(header), m_strip(strip)
    {
        setObjectName(QStringLiteral("activity.dot"));
        // This attribute promises Qt that every pixel gets painted, so paintEvent has to fill the
        // whole rect before it draws the dot.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Clicks on the dot go through to the header, which then toggles as it does elsewhere.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Kit::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Has to be the same ink as the strip's own ground in ActivityStrip::paintEvent, or the
        // dot would sit on a visible square.
        painter.fillRect(rect(), Ink::sunken.resolve());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Kit::withOpacity(Theme::instance().palette().base.resolve(), m_strip->dotOpacity()));
        // dotRect is in header coordinates; taking off this widget's position turns (12, 13) into
        // (1, 1) when it sits at (11, 12).
        painter.drawEllipse(ActivityStrip::dotRect(parentWidget()->height()).translated(-pos()));
    }

private:
    ActivityStrip* m_strip;
};

QWidget* stepRow(const ActivityStrip::Step& step, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    auto* icon = new QLabel(row);
    // The tint is resolved into the pixmap here, so a finished row keeps its icon colour; a theme
    // change therefore has to build the rows again.
    const AdaptiveColor tint = step.current ? Theme::instance().palette().base : Tint::success;
    icon->setPixmap(Symbols::pixmap(step.current ? QStringLiteral("circle.lefthalf.filled")
                                                 : QStringLiteral("checkmark.circle.fill"),
                                    9, tint.resolve(), row->devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(new InkLabel(step.label, Fonts::ui(11.5), step.current ? Ink::proseDim : Ink::muted, row), 1);
    row->setAccessibleName(step.accessibleName);
    return row;
}

} // namespace

// A lost connection takes precedence over the phase, which is then not shown in the status.
QString ActivityStrip::statusText(const TurnGeneration& generation)
{
    if (generation.waitingForConnection)
        return QStringLiteral("Waiting for the connection");
    return generation.phase.label();
}

// The last phase of the history is the current one and those before it are done. An empty history
// is replaced by the present phase, so the list has at least one step.
QList<ActivityStrip::Step> ActivityStrip::steps(const TurnGeneration& generation)
{
    const QList<GenerationPhase> history =
        generation.phaseHistory.isEmpty() ? QList<GenerationPhase>{generation.phase} : generation.phaseHistory;
    QList<Step> steps;
    for (int i = 0; i < history.size(); ++i) {
        const bool current = i == history.size() - 1;
        const QString label = history[i].label();
        steps.append({label, current, label + (current ? QStringLiteral(", now") : QStringLiteral(", done"))});
    }
    return steps;
}

ActivityStrip::ActivityStrip(const TurnGeneration& generation, Announcer& announcer, QWidget* parent, Clock& clock)
    : QWidget(parent), m_announcer(announcer), m_header(new StripHeader(this)), m_rule(new Rule(0, this)),
      m_trail(new QScrollArea(this)), m_trailRows(new QWidget), m_dotWidget(new PulseDot(this, m_header)),
      m_clock(clock)
{
    setObjectName(QStringLiteral("activity.strip"));
    static_cast<StripHeader*>(m_header)->setDot(m_dotWidget);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_rule);
    column->addWidget(m_trail);
    m_trail->setObjectName(QStringLiteral("activity.trail"));
    m_trail->setWidgetResizable(true);
    m_trail->setFrameShape(QFrame::NoFrame);
    m_trail->viewport()->setAutoFillBackground(false);
    m_trailRows->setAutoFillBackground(false);
    m_trail->setWidget(m_trailRows);
    // This layout has to exist before setGeneration runs below, because rebuildTrail fetches it
    // from m_trailRows without a check.
    auto* rows = new QVBoxLayout(m_trailRows);
    rows->setContentsMargins(12, 8, 12, 10);
    rows->setSpacing(7);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        rebuildTrail();
        update();
    });
    setGeneration(generation);
    // m_expanded is already false, so this emits no signal; it puts the widgets into the collapsed
    // state.
    setExpanded(false);
}

void ActivityStrip::setGeneration(const TurnGeneration& generation)
{
    const QString verb = generation.origin.verb();
    const QString status = statusText(generation);
    QList<Step> nextSteps = steps(generation);
    // Only a change of the text is announced; the strip's first status is not.
    if (m_statusWatch.update(status) && !status.isEmpty())
        m_announcer.announce(status);
    // Compared before the new texts are stored, otherwise no change would show.
    const bool headerChanged = verb != m_verb || status != m_status;
    m_verb = verb;
    m_status = status;
    if (headerChanged)
        refreshHeader();
    // Equal steps keep their row widgets, so repeated updates within a phase do not rebuild the
    // trail.
    if (nextSteps != m_steps) {
        m_steps = std::move(nextSteps);
        rebuildTrail();
    }
}

// Applies the whole state even when nothing changed, but emits the signal only on a real change,
// and last, so that listeners find the strip already switched. An open trail grows to 200 pixels
// at most and scrolls beyond that.
void ActivityStrip::setExpanded(bool expanded)
{
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    m_rule->setVisible(expanded);
    m_trail->setMaximumHeight(expanded ? 200 : 0);
    m_trail->setVisible(expanded);
    m_trail->setEnabled(expanded);
    m_header->setAccessibleDescription(expanded ? QStringLiteral("Hides the steps so far.")
                                                : QStringLiteral("Shows the steps so far."));
    m_header->setCheckable(true);
    // A click has already flipped the button's own check state; setting it here keeps it equal to
    // m_expanded for calls from code too.
    m_header->setChecked(expanded);
    m_header->update();
    if (changed)
        emit expandedChanged(expanded);
}

qreal ActivityStrip::dotOpacity() const
{
    return MotionPreference::reduceMotion() ? 1.0 : m_dot;
}

// The header paints its text itself, so assistive technologies get it through the accessible name.
void ActivityStrip::refreshHeader()
{
    m_header->setAccessibleName(m_verb + QStringLiteral(". ") + m_status + QStringLiteral("."));
    m_header->update();
}

void ActivityStrip::rebuildTrail()
{
    auto* rows = static_cast<QVBoxLayout*>(m_trailRows->layout());
    // The trailing stretch is an item without a widget; deleting its null pointer does nothing.
    // The widget goes first, as it is reached through the item.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Step& step : m_steps)
        rows->addWidget(stepRow(step, m_trailRows));
    // Keeps a short list of rows at the top.
    rows->addStretch(1);
}

void ActivityStrip::showEvent(QShowEvent*)
{
    // Later shows only resume the pulse. m_pulseStart is kept, so the phase follows the clock as
    // if the strip had stayed visible, and the isActive check prevents a second timer chain.
    if (m_lit) {
        if (m_pulsing && !m_pulse.isActive())
            pulse();
        return;
    }
    // Lit once shown: the dot then pulses while the strip is on screen.
    m_lit = true;
    if (MotionPreference::reduceMotion()) {
        m_dot = 1;
        return;
    }
    m_pulsing = true;
    m_pulseStart = m_clock.elapsedMs();
    pulse();
}

void ActivityStrip::pulse()
{
    // The dot breathes from a quarter to full and back every 1.8 seconds,
    // drawn again ten times a second, not at the display's rate: a dot this
    // small fades as evenly so, and the window does next to nothing for it.
    const qint64 elapsed = m_clock.elapsedMs() - m_pulseStart;
    // At 450 ms the phase is 0.25, eased 0.125, rise 0.25 and opacity 0.4375; at 900 ms the rise
    // is 1 and the dot is full; at 1350 ms it is back at 0.4375.
    const qreal phase = qreal(elapsed % pulsePeriodMs) / pulsePeriodMs;
    const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(phase);
    const qreal rise = eased < 0.5 ? eased * 2 : 2 - eased * 2;
    // Only the dot is drawn again, and only once its colour shows a change.
    const int before = qRound(dotOpacity() * 255);
    m_dot = 0.25 + 0.75 * rise;
    if (qRound(dotOpacity() * 255) != before)
        m_dotWidget->update();
    // Scheduled even when nothing was redrawn, since the chain would end otherwise. Keeping the
    // timer in m_pulse lets hideEvent cancel it.
    m_pulse = m_clock.after(pulseFrameMs, this, [this] { pulse(); });
}

void ActivityStrip::hideEvent(QHideEvent*)
{
    // m_pulsing stays set, which tells the next showEvent to start the chain again.
    m_pulse.cancel();
}

void ActivityStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel outline within the edge pixels, which the layout's
    // margins of 1 keep free of children.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::fillRounded(painter, box, 8, Ink::sunken.resolve());
    Kit::strokeRounded(painter, box, 8, Ink::hairlineLit.resolve());
}
