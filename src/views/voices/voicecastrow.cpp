/*
 * Lays out a row as one wide open button beside a fixed slot for the sample button. A click on the
 * open button and a left press released on the bare row around it both end in `onOpen`, while the
 * sample button asks the store to speak the line in the cast voice. The narrator's signal then
 * brings the sample's state back to that button. The texts and the voice are set once, when the
 * row is built.
 */
#include "voices/voicecastrow.h"

#include "fonts.h"
#include "inklabel.h"
#include "media/narrator.h"
#include "spacing.h"
#include "storystore.h"
#include "symbols.h"
#include "voices/auditionbutton.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

void VoiceCastOpenButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Uses the 11 pixels at the right edge that the button's layout keeps free, centred in height:
    // in a button 32 high the chevron's top is at 10.5.
    const QRectF chevron(width() - 11, (height() - 11) / 2.0, 11, 11);
    Symbols::paint(&p, chevron, QStringLiteral("chevron.right"), Ink::muted.resolve());
}

VoiceCastRow::VoiceCastRow(VoiceCastRowArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    setMinimumHeight(32);
    const QString shown = m_args.voice ? m_args.voice->displayName() : m_args.unassigned;

    m_open = new VoiceCastOpenButton(this);
    m_open->setObjectName(m_args.identifier);
    m_open->setCursor(Qt::PointingHandCursor);
    // Without a voice this reads as "Narrator, not chosen".
    m_open->setAccessibleName(m_args.title + QStringLiteral(", ")
                              + (m_args.voice ? shown : m_args.unassigned.toLower()));
    m_title = new InkLabel(m_args.title, Fonts::ui(TypeScale::emphasis), Ink::prose, m_open);
    m_voice = new InkLabel(shown, Fonts::ui(11.5), m_args.voice ? Ink::proseDim : Ink::muted, m_open);
    for (InkLabel* label : {m_title, m_voice}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring the text's own width keeps a long name from widening the row.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(m_title);
    texts->addWidget(m_voice);
    auto* inner = new QHBoxLayout(m_open);
    inner->setContentsMargins(0, 0, 11 + 8, 0);  // the chevron is painted in the trailing margin
    inner->setSpacing(Spacing::item);
    inner->addLayout(texts, 1);

    // The slot keeps its square without a voice, so the chevrons line up.
    m_slot = new QWidget(this);
    m_slot->setObjectName(m_args.identifier + QStringLiteral(".slot"));
    m_slot->setFixedSize(32, 32);
    if (m_args.voice) {
        // The store is used only when there is a voice; it must then be set and outlive the row,
        // as later clicks and signals go back to it.
        const Narrator& narrator = m_args.store->narrator();
        m_audition = new AuditionButton({.narrator = &narrator,
                                         .voiceID = m_args.voice->id,
                                         .name = shown,
                                         .identifier = m_args.sampleIdentifier,
                                         .state = narrator.audition(m_args.voice->id)},
                                        m_slot);
        m_audition->move(0, 0);
        connect(m_audition, &QAbstractButton::clicked, this,
                [this] { m_args.store->previewVoice(m_args.voice->id, m_args.line); });
        // Connected only where the button exists, so followNarrator() can use the button and the
        // voice unchecked.
        connect(&narrator, &Narrator::speechChanged, this, &VoiceCastRow::followNarrator);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::item);
    row->addWidget(m_open, 1);
    row->addWidget(m_slot);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_args.onOpen)
            m_args.onOpen();
    });
}

void VoiceCastRow::followNarrator()
{
    m_audition->setState(m_args.store->narrator().audition(m_args.voice->id));
}

void VoiceCastRow::mousePressEvent(QMouseEvent* event)
{
    // Takes left presses for the row and leaves the others to the parent widget.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// Letting go outside the row cancels the press, as on a button.
void VoiceCastRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The gap between the texts and the sample opens the picker too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_args.onOpen)
        m_args.onOpen();
}
