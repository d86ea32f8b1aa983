#include "storysettings/voicecastrowstandin.h"

#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "kit.h"
#include "storystore.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

VoiceCastRowStandIn::VoiceCastRowStandIn(StoryStore& store, Args args, QWidget* parent)
    : QAbstractButton(parent), m_store(store), m_args(std::move(args))
{
    setObjectName(m_args.identifier);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_args.title + QStringLiteral(", ") + voiceLine());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new InkLabel(m_args.title, Fonts::ui(13, Fonts::Weight::medium), Ink::prose, this));
    m_voice = new InkLabel(voiceLine(), Fonts::ui(11.5), m_args.voice ? Ink::proseDim : Ink::muted, this);
    text->addWidget(m_voice);
    row->addLayout(text, 1);
    m_sample = new GlyphButton(QStringLiteral("play.fill"), QStringLiteral("Play sample"), std::nullopt, Ink::proseDim,
                               this);
    m_sample->setObjectName(m_args.sampleIdentifier);
    m_sample->setEnabled(m_args.voice.has_value());
    row->addWidget(m_sample);
    connect(m_sample, &QAbstractButton::clicked, this, [this] {
        if (m_args.voice)
            m_store.previewVoice(m_args.voice->id, m_args.line);
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_args.onOpen)
            m_args.onOpen();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString VoiceCastRowStandIn::voiceLine() const
{
    return m_args.voice ? m_args.voice->name : m_args.unassigned;
}

void VoiceCastRowStandIn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::fillRounded(p, frame, 8, (underMouse() && isEnabled() ? Ink::raised : Ink::sunken).resolve());
    p.setPen(QPen(Ink::hairline.resolve(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 8, 8);
}
