#include "speakbutton.h"

#include "media/narrator.h"
#include "storystore.h"
#include "theme.h"

SpeakButton::SpeakButton(StoryStore& store, Domain::Turn turn, Domain::QuillmereVariant variant,
                         QWidget* parent)
    : GlyphButton(QStringLiteral("speaker.wave.2"), QStringLiteral("Read aloud"), std::nullopt,
                  Ink::muted, parent),
      m_store(store), m_turn(std::move(turn)), m_variant(std::move(variant))
{
    setObjectName(QStringLiteral("passage.speak"));
    connect(&store.narrator(), &Narrator::speechChanged, this, &SpeakButton::refresh);
    connect(&Theme::instance(), &Theme::changed, this, &SpeakButton::refresh);
    connect(this, &GlyphButton::triggered, this,
            [this] { m_store.toggleNarration(m_turn, m_variant); });
    refresh();
}

void SpeakButton::setPassage(Domain::Turn turn, Domain::QuillmereVariant variant)
{
    m_turn = std::move(turn);
    m_variant = std::move(variant);
    refresh();
}

bool SpeakButton::isSpeaking() const
{
    const Narrator::Speech& speech = m_store.narrator().speech();
    return speech.state == Narrator::Speech::State::speaking &&
           speech.subject == Narrator::Subject::passage(m_turn.id);
}

bool SpeakButton::isFetching() const
{
    const Narrator::Speech& speech = m_store.narrator().speech();
    return speech.state == Narrator::Speech::State::fetching &&
           speech.subject == Narrator::Subject::passage(m_turn.id);
}

void SpeakButton::refresh()
{
    const bool speaking = isSpeaking();
    setSymbol(speaking ? QStringLiteral("stop.circle") : QStringLiteral("speaker.wave.2"));
    setName(speaking ? QStringLiteral("Stop reading") : QStringLiteral("Read aloud"));
    setTint(speaking ? Theme::paletteFor(this).base : Ink::muted);
    setBusy(isFetching());
}
