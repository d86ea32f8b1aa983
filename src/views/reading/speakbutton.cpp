/*
 * Keeps one button in step with the shared narrator. Presses, narrator signals, theme changes and
 * a new passage all lead to refresh(), which works out the button's look afresh from the
 * narrator's speech and the stored turn, so no playing state is kept here. Two members do carry
 * over between calls: m_asked says whether a failure would be this button's to tell, and m_told
 * holds the message told. tellTrouble() turns the first into the second.
 */
#include "speakbutton.h"

#include "media/narrator.h"
#include "problemvoice.h"
#include "storystore.h"
#include "kit.h"
#include "theme.h"

#include <QToolTip>

SpeakButton::SpeakButton(StoryStore& store, Domain::Turn turn, Domain::QuillmereVariant variant,
                         QWidget* parent)
    : GlyphButton(QStringLiteral("speaker.wave.2"), QStringLiteral("Read aloud"), std::nullopt,
                  Ink::muted, parent),
      m_store(store), m_turn(std::move(turn)), m_variant(std::move(variant))
{
    setObjectName(QStringLiteral("passage.speak"));
    connect(&store.narrator(), &Narrator::speechChanged, this, &SpeakButton::refresh);
    connect(&Theme::instance(), &Theme::changed, this, &SpeakButton::refresh);
    connect(&store.narrator(), &Narrator::troubleChanged, this, &SpeakButton::tellTrouble);
    connect(this, &GlyphButton::triggered, this, [this] {
        m_asked = true;
        // The old message goes before the store is called, so a failure reported during that call
        // is not wiped out again.
        m_told.reset();
        refresh();
        if (ProblemVoice* voice = ProblemVoice::of(this))
            voice->follow();
        m_store.toggleNarration(m_turn, m_variant);
    });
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
    // Only the turn's id is compared, so a reading of another version of the same turn counts as
    // well.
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

void SpeakButton::tellTrouble()
{
    const std::optional<QString>& trouble = m_store.narrator().trouble();
    // The signal reaches each button connected to the narrator, so one with no press pending stays
    // quiet, and an empty trouble has nothing to tell.
    if (!m_asked || !trouble)
        return;
    // Cleared so that one press tells of at most one failure.
    m_asked = false;
    m_told = trouble;
    refresh();
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), Kit::plainToolTip(*trouble), this);
    // Why a reading failed is heard as it is told, once, in the words shown.
    // The voice comes with the first failure: every passage has a button, and
    // a story opens faster without a status element for each.
    if (ProblemVoice* voice = ProblemVoice::of(this))
        voice->follow();
    else
        new ProblemVoice(this, ProblemVoice::FirstShow::told, [this] { return m_told.value_or(QString()); });
}

void SpeakButton::refresh()
{
    const Narrator::Speech& speech = m_store.narrator().speech();
    // Another reading or sample started: a later failure is not this button's.
    if (speech.state != Narrator::Speech::State::silent && speech.subject != Narrator::Subject::passage(m_turn.id))
        m_asked = false;
    const bool speaking = isSpeaking();
    setSymbol(speaking ? QStringLiteral("stop.circle") : QStringLiteral("speaker.wave.2"));
    setName(speaking ? QStringLiteral("Stop reading") : QStringLiteral("Read aloud"));
    // The accent is looked up at each refresh, which is why a theme change has to lead here too.
    setTint(speaking ? Theme::paletteFor(this).base : Ink::muted);
    setBusy(isFetching());
    setToolTip(Kit::plainToolTip(m_told.value_or(accessibleName())));
    setAccessibleDescription(m_told.value_or(QString()));
}
