/*
 * Builds one line of the voice list: a button that picks the voice, with its name, detail and
 * radio mark, and beside it the button for the sample. The row paints the ground under both and
 * passes their clicks to its owner's callbacks. Whether the voice is chosen comes with the
 * arguments, while news of the sample arrives through setAudition(), which recolours the name,
 * updates the sample button and repaints the row with its mark.
 */
#include "voices/voicerow.h"

#include "fonts.h"
#include "inklabel.h"
#include "selectchip.h"
#include "spacing.h"
#include "theme.h"
#include "voices/auditionbutton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// ---- The choose button -----------------------------------------------------------

VoicePickButton::VoicePickButton(const VoiceRowArgs& args, QWidget* parent)
    : QAbstractButton(parent), m_chosen(args.chosen)
{
    // An empty id stands for the narrator option, which gets a fixed name of its own.
    setObjectName(args.voiceID.isEmpty() ? QStringLiteral("voices.pick.narrator")
                                         : QStringLiteral("voices.pick.") + args.voiceID);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    // Carries the choice to assistive technology; the radio mark is painted from m_chosen instead.
    setChecked(args.chosen);  // the selected trait
    setAccessibleName(args.detail.isEmpty() ? args.name : args.name + QStringLiteral(", ") + args.detail);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_name = new InkLabel(args.name,
                          Fonts::ui(TypeScale::emphasis,
                                    args.chosen ? Fonts::Weight::semibold : Fonts::Weight::regular),
                          Ink::prose, this);
    // Clicks on the texts fall through to the button beneath them.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label takes the width it is given, so a long name cannot push the sample button out of
    // the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_name);
    if (!args.detail.isEmpty()) {
        m_detail = new InkLabel(args.detail, Fonts::ui(TypeScale::caption), Ink::muted, this);
        m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(m_detail);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SelectChip::markSize + 8, 0, 0, 0);  // the radio mark is painted in the margin
    row->setSpacing(Spacing::item);
    row->addLayout(texts, 1);
    // Colours m_name, so it has to follow the label's creation.
    setAudition(args.audition);
}

void VoicePickButton::setAudition(AuditionState audition)
{
    // Loading and playing look the same here: both put the name in the accent.
    m_name->setColor(audition == AuditionState::idle ? Ink::prose : Theme::paletteFor(this).base);
}

void VoicePickButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A chip's radio mark, as every choice of one in a list wears.
    const int size = SelectChip::markSize;
    SelectChip::paintMark(p, this, QRectF(0, (height() - size) / 2.0, size, size), SelectChip::Mark::radio,
                          m_chosen);
}

// ---- The row ----------------------------------------------------------------------

VoiceRow::VoiceRow(VoiceRowArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    setFixedHeight(44);
    setAttribute(Qt::WA_Hover);
    m_pick = new VoicePickButton(m_args, this);
    auto* row = new QHBoxLayout(this);
    // The mark spans 6 to 8 and a gap of 6 follows, so the pick button starts at 14.
    row->setContentsMargins(6 + 2 + 6, 0, 6, 0);  // the audition mark sits in the leading margin
    row->setSpacing(Spacing::snug);
    row->addWidget(m_pick, 1);
    // Without an id there is no voice to sample: m_audition stays unset, and setAudition() checks
    // it before use.
    if (!m_args.voiceID.isEmpty()) {
        m_audition = new AuditionButton({.narrator = m_args.narrator,
                                         .voiceID = m_args.voiceID,
                                         .name = m_args.name,
                                         .identifier = QStringLiteral("voices.preview.") + m_args.voiceID,
                                         .state = m_args.audition},
                                        this);
        row->addWidget(m_audition);
        connect(m_audition, &QAbstractButton::clicked, this, [this] {
            if (m_args.onAudition)
                m_args.onAudition();
        });
    }
    connect(m_pick, &QAbstractButton::clicked, this, [this] {
        // A click has already toggled the checkable button when this runs. Putting the flag back
        // keeps the row showing the choice it was given, whatever the owner makes of the pick.
        m_pick->setChecked(m_args.chosen);
        if (m_args.onChoose)
            m_args.onChoose();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void VoiceRow::setAudition(AuditionState audition)
{
    // A repeated state ends here, so the owner can pass the same news to a row often without
    // repainting it.
    if (m_args.audition == audition)
        return;
    m_args.audition = audition;
    m_pick->setAudition(audition);
    if (m_audition)
        m_audition->setState(audition);
    update();
}

// Moving on to a button inside the row sends the row no leave event, so the hover look holds
// across its whole width.
void VoiceRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void VoiceRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void VoiceRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A chip's ground and edge: the chosen voice in the selected tint with the
    // accent's edge; hovering only firms another row's hairline.
    SelectChip::paintGround(p, this, QRectF(rect()), m_args.chosen, m_hovered);
    // Painted after the ground, which would otherwise cover it. At the row's fixed height of 44
    // the bar is 34 long, from 5 to 39.
    if (showsMark())
        p.fillRect(QRectF(6, 5, 2, height() - 10), Theme::paletteFor(this).base.resolve());
}
