/*
 * Draws one row of a voice archetype list and eases its details panel open and shut. A press on
 * either button only runs a callback from the args; the look changes when the owner answers with
 * setOn or setPreviewing. The panel lives in a clip widget: showPreviewState builds it when
 * needed, the animation moves the clip's maximum height, and settleDetails lifts the cap or drops
 * the panel once the movement ends. Both of these read m_args.isPreviewing, so that flag has to be
 * set before they run.
 */
#include "studio/archetyperow.h"

#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Side of the square reserved at the end of the row for the choice mark; the 18-point mark is
// centred in it, which leaves 7 points on each side.
constexpr int markSide = 32;

// A label that wraps over as many lines as its width needs and lets presses
// through to the button under it.
InkLabel* passiveLine(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
{
    auto* label = wrapped(new InkLabel(text, font, color, parent));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A trait: the label in a 72-point column, the value wrapping beside it.
QWidget* trait(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* name = new InkLabel(label, Fonts::ui(TypeScale::caption, Fonts::Weight::semibold),
                              Ink::muted, row);
    // The fixed width lines the values up from one trait to the next.
    name->setFixedWidth(72);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(wrapped(new InkLabel(value, Fonts::ui(TypeScale::caption), Ink::proseDim, row)),
                    1, Qt::AlignTop);
    return row;
}

} // namespace

// ---- The choice button -------------------------------------------------------------

ArchetypeChoiceButton::ArchetypeChoiceButton(const VoiceArchetype& archetype, QWidget* parent)
    : QAbstractButton(parent)
{
    // Checkable only to carry the chosen state: nextCheckState does nothing, so a click emits
    // clicked without flipping the check, and setOn is what changes it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(archetype.name + QStringLiteral(". ") + archetype.tradition + u'.');
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(Spacing::hair);
    m_name = passiveLine(archetype.name, Fonts::ui(TypeScale::emphasis), Ink::prose, this);
    m_tradition = passiveLine(archetype.tradition, Fonts::ui(TypeScale::caption), Ink::muted, this);
    column->addWidget(m_name);
    column->addWidget(m_tradition);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The accent may change while the row shows.
    connect(&Theme::instance(), &Theme::changed, this, &ArchetypeChoiceButton::restyle);
}

// setChecked works here although clicks do not toggle, because it bypasses nextCheckState. restyle
// runs even when the state is unchanged, which gives a new button its first look from the row's
// constructor.
void ArchetypeChoiceButton::setOn(bool on)
{
    setChecked(on);
    restyle();
}

// Derives the name's weight and colour from the checked state, so it can also serve as the slot
// for theme changes. The accent is picked at the time of the call, so a chosen name needs another
// call when the theme changes.
void ArchetypeChoiceButton::restyle()
{
    const bool on = isChecked();
    m_name->setFont(
        Fonts::ui(TypeScale::emphasis, on ? Fonts::Weight::semibold : Fonts::Weight::regular));
    m_name->setColor(on ? Theme::paletteFor(this).lit : Ink::prose);
}

void ArchetypeChoiceButton::paintEvent(QPaintEvent*)
{
    // Plain: only the keyboard focus shows, as a quiet outline.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::paletteFor(this).base.withOpacity(0.6).resolve(), 1));
    // The half-point inset keeps the 1-point pen inside the edge; on the bare rectangle part of
    // the line would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// ---- The details panel ---------------------------------------------------------------

ArchetypeDetails::ArchetypeDetails(const VoiceArchetype& archetype, QWidget* parent) : QWidget(parent)
{
    const Domain::VoiceProfile& voice = archetype.voice;
    auto* column = new QVBoxLayout(this);
    // The accent bar runs down the leading 2 points; the text starts beyond it.
    column->setContentsMargins(14, 4, 4, 4);
    column->setSpacing(Spacing::item);
    for (const QString& sample : voice.inventedSampleLines)
        column->addWidget(
            wrapped(new InkLabel(QStringLiteral("“") + sample + QStringLiteral("”"),
                                 Fonts::prose(TypeScale::emphasis), Ink::proseDim, this)));
    // A trait is added only when it has text, so an archetype without a cadence leaves no empty
    // row.
    if (!voice.cadence.isEmpty())
        column->addWidget(trait(tr("Cadence"), voice.cadence, this));
    if (!voice.diction.isEmpty())
        column->addWidget(trait(tr("Diction"), voice.diction, this));
    if (!voice.conflictStyle.isEmpty())
        column->addWidget(trait(tr("In a fight"), voice.conflictStyle, this));
    if (!archetype.publicDomainBasis.isEmpty()) {
        auto* basis = new QVBoxLayout;
        basis->setSpacing(Spacing::hair);
        basis->addWidget(new SectionLabel(tr("Drawn from"), Ink::muted, this));
        for (const QString& entry : archetype.publicDomainBasis)
            basis->addWidget(
                wrapped(new InkLabel(entry, Fonts::ui(TypeScale::caption), Ink::muted, this)));
        column->addLayout(basis);
    }
    // A repaint is enough, since paintEvent fetches the accent afresh.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ArchetypeDetails::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 2, height()), Theme::paletteFor(this).base.withOpacity(0.45).resolve());
}

// ---- The row ---------------------------------------------------------------------------

ArchetypeRow::ArchetypeRow(ArchetypeRowArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    // args has been moved from by now, so the children are built from m_args.
    m_choice = new ArchetypeChoiceButton(m_args.archetype, this);
    m_detailsButton = new GlyphButton(QStringLiteral("chevron.down"), QString(), std::nullopt, Ink::proseDim, this);
    // The layout owns the spacer once it is added; the pointer is kept so that paintEvent can read
    // where the mark belongs.
    m_markSlot = new QSpacerItem(markSide, markSide, QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(Spacing::snug);
    top->addWidget(m_choice, 1, Qt::AlignTop);
    top->addWidget(m_detailsButton, 0, Qt::AlignTop);
    top->addItem(m_markSlot);
    top->setAlignment(Qt::AlignTop);

    // The panel sits in a clip whose height eases open and shut.
    m_clip = new QWidget(this);
    auto* clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(4, 2, 0, 10);
    m_clip->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 5);  // the hairline takes the last point
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(m_clip);

    m_ease = new QVariantAnimation(this);
    m_ease->setDuration(detailsMilliseconds);
    m_ease->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_ease, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& height) { m_clip->setMaximumHeight(height.toInt()); });
    connect(m_ease, &QVariantAnimation::finished, this, &ArchetypeRow::settleDetails);

    // The press changes nothing here; the mark and the check wait for setOn. An empty callback is
    // skipped, since calling one would throw.
    connect(m_choice, &QAbstractButton::clicked, this, [this] {
        if (m_args.onToggle)
            m_args.onToggle();
    });
    connect(m_detailsButton, &GlyphButton::triggered, this, [this] {
        if (m_args.onPreview)
            m_args.onPreview();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));

    // The starting state goes in without easing: showPreviewState builds the panel if the row
    // begins open, then settleDetails shows or hides the clip to match.
    m_choice->setOn(m_args.isOn);
    showPreviewState();
    settleDetails();
}

void ArchetypeRow::setOn(bool on)
{
    if (m_args.isOn == on)
        return;
    m_args.isOn = on;
    m_choice->setOn(on);
    // The row paints the mark itself, so restyling the button would not refresh it.
    update();
}

QString ArchetypeRow::markSymbol() const
{
    return m_args.isOn ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

bool ArchetypeRow::isAnimating() const
{
    return m_ease->state() == QAbstractAnimation::Running;
}

// A call with the present state returns at once, so an easing in progress is not restarted. A
// reversal midway starts from the height reached: a clip 40 points tall on its way open eases from
// 40 back to 0.
void ArchetypeRow::setPreviewing(bool previewing, bool animated)
{
    if (m_args.isPreviewing == previewing)
        return;
    m_args.isPreviewing = previewing;
    showPreviewState();
    const int from = m_clip->isVisible() ? m_clip->height() : 0;
    // Stopping midway does not emit finished, so settleDetails does not run from here.
    m_ease->stop();
    if (!animated || !isVisible()) {
        settleDetails();
        return;
    }
    // The panel's full height at the row's width.
    const QMargins margins = m_clip->layout()->contentsMargins();
    // The text wraps, so the height follows from the width left inside the clip's margins. In a
    // row 300 wide the panel gets 296; if it needs 100 there, the full height is 100 + 2 + 10 =
    // 112.
    const int full = m_details ? m_details->heightForWidth(width() - margins.left() - margins.right()) +
                                     margins.top() + margins.bottom()
                               : 0;
    // The cap goes on before the clip is shown, or the panel could appear at full height for a
    // moment.
    m_clip->setMaximumHeight(from);
    m_clip->show();
    m_ease->setStartValue(from);
    m_ease->setEndValue(previewing ? qMax(full, 0) : 0);
    m_ease->start();
}

// An archetype named Sailor gives "Hear Sailor" while closed and "Hide Sailor details" while open.
// Reopening during a close reuses the panel still there. Closing leaves it in place, so that it
// can be seen shrinking until settleDetails drops it.
void ArchetypeRow::showPreviewState()
{
    const bool previewing = m_args.isPreviewing;
    const QString& name = m_args.archetype.name;
    m_detailsButton->setSymbol(previewing ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    m_detailsButton->setName(previewing ? tr("Hide ") + name + tr(" details") : tr("Hear ") + name);
    if (previewing && !m_details) {
        m_details = new ArchetypeDetails(m_args.archetype, m_clip);
        m_clip->layout()->addWidget(m_details);
    }
}

void ArchetypeRow::settleDetails()
{
    // With the cap left on, the panel would be cut off when a narrower row wraps its text over
    // more lines.
    m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
    m_clip->setVisible(m_args.isPreviewing);
    if (!m_args.isPreviewing && m_details) {
        // Closed: the panel goes; it is made again the next time.
        m_details->hide();
        // deleteLater waits for the event loop, so the panel is hidden first and the pointer
        // cleared at once; the next opening then builds a new one.
        m_details->deleteLater();
        m_details = nullptr;
    }
}

void ArchetypeRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    p.fillRect(QRectF(0, height() - 1, width(), 1), Ink::hairline.resolve(dark));
    // The slot spans the top row's height; the mark keeps to its top square,
    // level with the details button.
    const QRectF slot = m_markSlot->geometry();
    // With the slot at x 300 and y 4, the mark covers x 307 to 325 and y 11 to 29, however tall
    // the name beside it grows.
    const QRectF mark(slot.center().x() - 9, slot.top() + markSide / 2.0 - 9, 18, 18);
    Symbols::paint(&p, mark, markSymbol(),
                   m_args.isOn ? Theme::paletteFor(this).base.resolve() : Ink::muted.resolve(dark));
}
