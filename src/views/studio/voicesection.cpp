/*
 * Shows one character's voice as a button with the chosen archetype names, and a folding group of
 * profile fields. The constructor builds the widgets once, and follow() ties them to the current
 * character and fills them in. From then on the character's signals drive refreshVoiceRow() and
 * refreshProfile(), while typing goes the other way through setVoice(). Both directions compare
 * values first, which keeps an edit from echoing back and forth. The character must not be null,
 * and the library is held by reference, so it has to outlive the section.
 */
#include "studio/voicesection.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/characterdraft.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "spacing.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One line that keeps its whole text (what assistive technologies read) and
// draws as much as fits, cut at the tail.
class OneLineLabel final : public InkLabel {
public:
    OneLineLabel(const QFont& font, AdaptiveColor color, QWidget* parent) : InkLabel(QString(), font, color, parent)
    {
        // Ignoring the width hint lets the layout squeeze the label, so a long list of names
        // cannot widen the row; the zero minimum width below serves the same end.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The cut is worked out anew at each paint from the current width, so text() stays whole
        // and a resize needs no extra bookkeeping.
        QPainter p(this);
        p.setFont(font());
        p.setPen(color().resolve());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
    }
};

using Domain::VoiceProfile;

// Ties a label and prompt to the profile member they edit. The strings are only marked for
// translation in the table; tr() looks them up when the fields are built.
struct ProfileField {
    const char* label;
    const char* prompt;
    QString VoiceProfile::*text;
};

// The character's own profile as the section shows it, in order.
constexpr ProfileField profileFields[] = {
    {QT_TRANSLATE_NOOP("VoiceSection", "Cadence"), QT_TRANSLATE_NOOP("VoiceSection", "Short sentences"),
     &VoiceProfile::cadence},
    {QT_TRANSLATE_NOOP("VoiceSection", "Diction"), QT_TRANSLATE_NOOP("VoiceSection", "Plain words"),
     &VoiceProfile::diction},
    {QT_TRANSLATE_NOOP("VoiceSection", "Figures"), QT_TRANSLATE_NOOP("VoiceSection", "Sailing terms"),
     &VoiceProfile::figurativeLanguage},
    {QT_TRANSLATE_NOOP("VoiceSection", "Humour"), QT_TRANSLATE_NOOP("VoiceSection", "Dry"), &VoiceProfile::humor},
    {QT_TRANSLATE_NOOP("VoiceSection", "Gives away"), QT_TRANSLATE_NOOP("VoiceSection", "Softens when tired"),
     &VoiceProfile::emotionalLeakage},
    {QT_TRANSLATE_NOOP("VoiceSection", "In a fight"), QT_TRANSLATE_NOOP("VoiceSection", "Goes quiet"),
     &VoiceProfile::conflictStyle},
};

} // namespace

VoiceSection::VoiceSection(const BundledLibrary& content, StoryDraft::Character character,
                           std::function<void()> onPickVoice, QWidget* parent)
    : QWidget(parent), m_content(content), m_character(std::move(character)), m_onPickVoice(std::move(onPickVoice))
{
    m_voiceRow = new QWidget(this);
    m_voiceRow->setFixedHeight(32);
    auto* row = new QHBoxLayout(m_voiceRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::row);
    m_button = new EmberButton(tr("Choose a voice"), {.tint = Tint::info}, m_voiceRow);
    m_names = new OneLineLabel(Fonts::ui(12.5), Ink::proseDim, m_voiceRow);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Stretch 1 hands the names whatever width the button leaves, which they need since their own
    // hint is ignored.
    row->addWidget(m_names, 1, Qt::AlignVCenter);
    // Keeps the button at the leading edge while no names show.
    row->addStretch(0);

    auto* talkFields = new QWidget(this);
    auto* fieldColumn = new QVBoxLayout(talkFields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(Spacing::group);
    for (const ProfileField& entry : profileFields) {
        auto* field = new InkField(tr(entry.label), tr(entry.prompt), std::nullopt, std::nullopt, talkFields);
        fieldColumn->addWidget(field);
        // Fields are appended in table order because refreshProfile() pairs m_fields[i] with
        // profileFields[i] by index.
        m_fields.append(field);
        // Typing writes the character's profile and saves nothing by itself.
        const auto text = entry.text;
        connect(field, &InkField::textChanged, this, [this, text](const QString& value) {
            // The character is read when the signal arrives, not captured, so after setCharacter()
            // the same connection edits the new one. The whole profile is copied, one member
            // changed and the copy set back, which leaves the other five as they were. An
            // unchanged value stops here, so text put in by refreshProfile() does not cause
            // another write.
            VoiceProfile voice = m_character->voice();
            if (voice.*text == value)
                return;
            voice.*text = value;
            m_character->setVoice(voice);
        });
    }
    m_talk = new Disclosure(tr("How they talk"), QString(), false, talkFields, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::row);
    column->addWidget(m_voiceRow);
    column->addWidget(m_talk);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_onPickVoice)
            m_onPickVoice();
    });
    connect(&m_content, &BundledLibrary::archetypesChanged, this, &VoiceSection::refreshVoiceRow);
    // This comes last because it refreshes at once and uses the fields, the names label and the
    // group built above.
    follow();
}

void VoiceSection::setCharacter(StoryDraft::Character character)
{
    if (!character || character == m_character)
        return;
    // The old character must be let go before m_character is replaced, while its pointer is still
    // at hand. Otherwise its later changes would still trigger refreshes here, and returning to it
    // would connect it twice.
    disconnect(m_character.get(), nullptr, this, nullptr);
    m_character = std::move(character);
    follow();
}

// Connects to the current character, then refreshes both parts by hand, since whatever it already
// holds sends no signal. Call it once per character: a second call would double the connections.
void VoiceSection::follow()
{
    CharacterDraft* draft = m_character.get();
    connect(draft, &CharacterDraft::archetypeIDsChanged, this, &VoiceSection::refreshVoiceRow);
    connect(draft, &CharacterDraft::nameChanged, this, &VoiceSection::refreshVoiceRow);
    connect(draft, &CharacterDraft::voiceChanged, this, &VoiceSection::refreshProfile);
    refreshVoiceRow();
    refreshProfile();
}

void VoiceSection::refreshVoiceRow()
{
    m_voiceRow->setVisible(!m_content.archetypes().isEmpty());
    // The ids are turned into names by the library, which is why a change of its archetypes
    // refreshes this row too. Two names, say Wry and Formal, show as "Wry + Formal" beside "Change
    // voice"; an empty list hides the label and brings back "Choose a voice".
    const QStringList names = m_content.names(m_character->archetypeIDs());
    m_button->setText(names.isEmpty() ? tr("Choose a voice") : tr("Change voice"));
    m_button->setAccessibleName(tr("Voice for ") +
                                (m_character->isNamed() ? m_character->name().trimmed() : tr("Unnamed")));
    m_names->setText(names.join(QStringLiteral(" + ")));
    m_names->setVisible(!names.isEmpty());
}

void VoiceSection::refreshProfile()
{
    const VoiceProfile& voice = m_character->voice();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QString& value = voice.*profileFields[i].text;
        // Only a different value is shown, so the cursor of a reader typing stays.
        if (m_fields[i]->text() != value)
            m_fields[i]->setText(value);
    }
    // Comparing with a default profile tests all fields together: a single filled one, such as a
    // cadence, is enough to show the summary.
    m_talk->setSummary(voice == VoiceProfile{} ? QString() : tr("overrides the chosen voice"));
}
