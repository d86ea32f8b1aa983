#pragma once

// The draft of a story that does not exist yet: the model behind the
// new-story studio. It turns into the create-story request and the
// draft-generation request, merges the host's generated fields back, and
// takes and restores its recovery copy. Every change signal fires only when
// the value really changed.

#include "drafting/characterdraft.h"
#include "draftcontracts.h"
#include "observed.h"
#include "drafting/storydraftrecovery.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class BundledLibrary;
struct Spark;

class StoryDraft final : public QObject {
    Q_OBJECT
public:
    using Recovery = StoryDraftRecovery;
    using Character = std::shared_ptr<CharacterDraft>;

    // The host route and model that answered the last draft generation.
    struct Generation {
        QString route;
        QString model;
        friend bool operator==(const Generation&, const Generation&) = default;
    };

    // `voices` must outlive the draft; it composes the characters' voices.
    explicit StoryDraft(const BundledLibrary& voices, QObject* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& premise() const { return m_premise; }
    const QString& world() const { return m_world; }
    const QString& worldTheme() const { return m_worldTheme; }
    const QString& worldSetting() const { return m_worldSetting; }
    const QString& worldImageStyle() const { return m_worldImageStyle; }
    const QString& tone() const { return m_tone; }
    const QList<QString>& themes() const { return m_themes; }
    const QString& openingImage() const { return m_openingImage; }
    const Character& protagonist() const { return m_protagonist; }
    const QList<Character>& companions() const { return m_companions; }
    const QString& direction() const { return m_direction; }
    const QString& current() const { return m_current; }
    const QString& gameMode() const { return m_gameMode; }
    const QString& writer() const { return m_writer; }
    bool choices() const { return m_choices; }
    const QList<QString>& genres() const { return m_genres; }
    const QMap<HostAPI::DraftControl, qint64>& controls() const { return m_controls; }
    Domain::RomanceWeight romance() const { return m_romance; }
    const std::set<HostAPI::DraftField>& locked() const { return m_locked; }
    const QList<Domain::CharacterSeed>& suggestedCompanions() const { return m_suggestedCompanions; }
    const std::optional<Generation>& lastGeneration() const { return m_lastGeneration; }
    const std::optional<Domain::Perspective>& perspective() const { return m_perspective; }
    const QString& agency() const { return m_agency; }
    Domain::RulesMode rules() const { return m_rules; }
    Domain::QualityMode quality() const { return m_quality; }
    qint64 responseWords() const { return m_responseWords; }
    const QString& imageStyle() const { return m_imageStyle; }
    bool autoIllustrate() const { return m_autoIllustrate; }
    Domain::Expression expression() const { return m_expression; }
    bool visualsEnabled() const { return m_visualsEnabled; }
    Domain::ImageFrequency imageFrequency() const { return m_imageFrequency; }
    Domain::ImageProvider imageProvider() const { return m_imageProvider; }
    const QString& imageWorkflow() const { return m_imageWorkflow; }
    const BundledLibrary& voices() const { return m_voices; }

    void setTitle(const QString& v) { assignObserved(this, m_title, v, &StoryDraft::titleChanged); }
    void setPremise(const QString& v) { assignObserved(this, m_premise, v, &StoryDraft::premiseChanged); }
    void setWorld(const QString& v) { assignObserved(this, m_world, v, &StoryDraft::worldChanged); }
    void setWorldTheme(const QString& v) { assignObserved(this, m_worldTheme, v, &StoryDraft::worldThemeChanged); }
    void setWorldSetting(const QString& v) { assignObserved(this, m_worldSetting, v, &StoryDraft::worldSettingChanged); }
    void setWorldImageStyle(const QString& v) { assignObserved(this, m_worldImageStyle, v, &StoryDraft::worldImageStyleChanged); }
    void setTone(const QString& v) { assignObserved(this, m_tone, v, &StoryDraft::toneChanged); }
    void setThemes(const QList<QString>& v) { assignObserved(this, m_themes, v, &StoryDraft::themesChanged); }
    void setOpeningImage(const QString& v) { assignObserved(this, m_openingImage, v, &StoryDraft::openingImageChanged); }
    void setProtagonist(const Character& v);
    void setCompanions(const QList<Character>& v);
    void setDirection(const QString& v) { assignObserved(this, m_direction, v, &StoryDraft::directionChanged); }
    void setCurrent(const QString& v) { assignObserved(this, m_current, v, &StoryDraft::currentChanged); }
    void setGameMode(const QString& v) { assignObserved(this, m_gameMode, v, &StoryDraft::gameModeChanged); }
    void setWriter(const QString& v) { assignObserved(this, m_writer, v, &StoryDraft::writerChanged); }
    void setChoices(bool v) { assignObserved(this, m_choices, v, &StoryDraft::choicesChanged); }
    void setGenres(const QList<QString>& v) { assignObserved(this, m_genres, v, &StoryDraft::genresChanged); }
    void setControls(const QMap<HostAPI::DraftControl, qint64>& v) { assignObserved(this, m_controls, v, &StoryDraft::controlsChanged); }
    void setRomance(Domain::RomanceWeight v) { assignObserved(this, m_romance, v, &StoryDraft::romanceChanged); }
    void setLocked(const std::set<HostAPI::DraftField>& v) { assignObserved(this, m_locked, v, &StoryDraft::lockedChanged); }
    void setSuggestedCompanions(const QList<Domain::CharacterSeed>& v)
    {
        assignObserved(this, m_suggestedCompanions, v, &StoryDraft::suggestedCompanionsChanged);
    }
    void setLastGeneration(const std::optional<Generation>& v) { assignObserved(this, m_lastGeneration, v, &StoryDraft::lastGenerationChanged); }
    void setPerspective(const std::optional<Domain::Perspective>& v) { assignObserved(this, m_perspective, v, &StoryDraft::perspectiveChanged); }
    void setAgency(const QString& v) { assignObserved(this, m_agency, v, &StoryDraft::agencyChanged); }
    void setRules(Domain::RulesMode v) { assignObserved(this, m_rules, v, &StoryDraft::rulesChanged); }
    void setQuality(Domain::QualityMode v) { assignObserved(this, m_quality, v, &StoryDraft::qualityChanged); }
    void setResponseWords(qint64 v) { assignObserved(this, m_responseWords, v, &StoryDraft::responseWordsChanged); }
    void setImageStyle(const QString& v) { assignObserved(this, m_imageStyle, v, &StoryDraft::imageStyleChanged); }
    void setAutoIllustrate(bool v) { assignObserved(this, m_autoIllustrate, v, &StoryDraft::autoIllustrateChanged); }
    void setExpression(Domain::Expression v) { assignObserved(this, m_expression, v, &StoryDraft::expressionChanged); }
    void setVisualsEnabled(bool v) { assignObserved(this, m_visualsEnabled, v, &StoryDraft::visualsEnabledChanged); }
    void setImageFrequency(Domain::ImageFrequency v) { assignObserved(this, m_imageFrequency, v, &StoryDraft::imageFrequencyChanged); }
    void setImageProvider(Domain::ImageProvider v) { assignObserved(this, m_imageProvider, v, &StoryDraft::imageProviderChanged); }
    void setImageWorkflow(const QString& v) { assignObserved(this, m_imageWorkflow, v, &StoryDraft::imageWorkflowChanged); }

    // The studio's edit hook: it saves the recovery copy. No operation of the
    // draft calls it; the studio does after each edit and merge.
    std::function<void()> onChange;

    // The first unmet requirement for creating the story, or none.
    std::optional<QString> remaining() const;

    // Settles theme, setting and theme image style against the loaded themes.
    void adopt(const QList<HostAPI::WorldTheme>& worlds);
    // The reader picked a theme.
    void choose(const HostAPI::WorldTheme& theme);
    void toggleLock(HostAPI::DraftField field);
    // The raw values of the locked fields, sorted.
    QStringList lockedIDs() const;
    // The slider values keyed by their control's raw value.
    QMap<QString, qint64> controlsByRawValue() const;
    // Pasted notes become the story idea, trimmed; blank notes change nothing.
    void usePastedNotes(const QString& text);
    // A story idea becomes the premise and releases a held premise.
    void apply(const Spark& spark);
    void addCompanion();
    void removeCompanion(const QUuid& id);
    // Turns a suggested companion into a companion.
    void adopt(const Domain::CharacterSeed& suggestion);
    void dismissSuggestion(const Domain::CharacterSeed& suggestion);

    // The body of the create-story request.
    HostAPI::CreateStoryRequest request() const;

    // The snapshot the host writes against in draft generation.
    HostAPI::DraftPayload payload() const;
    HostAPI::DraftGenerateRequest generateRequest(const QList<HostAPI::DraftField>& fields) const;
    // Writes the host's answer into the asked fields that are not locked now,
    // never with a blank value (a list of blanks included); an empty `fields`
    // asks for all of them. With `sent`, the payload the request carried, a
    // field is written only while the draft still holds what was sent, so
    // text typed while the host worked is kept.
    void merge(const HostAPI::DraftGenerateResponse& answer, const QList<HostAPI::DraftField>& fields,
               const std::optional<HostAPI::DraftPayload>& sent = std::nullopt);

    Recovery recovery() const;
    void restore(const Recovery& copy);

signals:
    void titleChanged();
    void premiseChanged();
    void worldChanged();
    void worldThemeChanged();
    void worldSettingChanged();
    void worldImageStyleChanged();
    void toneChanged();
    void themesChanged();
    void openingImageChanged();
    void protagonistChanged();
    void companionsChanged();
    void directionChanged();
    void currentChanged();
    void gameModeChanged();
    void writerChanged();
    void choicesChanged();
    void genresChanged();
    void controlsChanged();
    void romanceChanged();
    void lockedChanged();
    void suggestedCompanionsChanged();
    void lastGenerationChanged();
    void perspectiveChanged();
    void agencyChanged();
    void rulesChanged();
    void qualityChanged();
    void responseWordsChanged();
    void imageStyleChanged();
    void autoIllustrateChanged();
    void expressionChanged();
    void visualsEnabledChanged();
    void imageFrequencyChanged();
    void imageProviderChanged();
    void imageWorkflowChanged();

private:
    // The companions that reach the host, in order.
    QList<Character> companionsWithContent() const;
    void mergeCompanions(const QList<Domain::CharacterSeed>& incoming);

    QString m_title;
    QString m_premise;
    QString m_world;
    QString m_worldTheme;
    QString m_worldSetting;
    QString m_worldImageStyle;
    QString m_tone;
    QList<QString> m_themes;
    QString m_openingImage;
    Character m_protagonist;
    QList<Character> m_companions;
    QString m_direction;
    QString m_current;
    QString m_gameMode;
    QString m_writer = QStringLiteral("current");
    bool m_choices = true;
    QList<QString> m_genres;
    QMap<HostAPI::DraftControl, qint64> m_controls;
    Domain::RomanceWeight m_romance = Domain::RomanceWeight::none;
    std::set<HostAPI::DraftField> m_locked;
    QList<Domain::CharacterSeed> m_suggestedCompanions;
    std::optional<Generation> m_lastGeneration;
    std::optional<Domain::Perspective> m_perspective = Domain::Perspective::second;
    QString m_agency = QStringLiteral("player");
    Domain::RulesMode m_rules = Domain::RulesMode::gentle;
    Domain::QualityMode m_quality = Domain::QualityMode::immersive;
    qint64 m_responseWords = 500;
    QString m_imageStyle;
    bool m_autoIllustrate = false;
    Domain::Expression m_expression = Domain::Expression::follow;
    bool m_visualsEnabled = false;
    Domain::ImageFrequency m_imageFrequency = Domain::ImageFrequency::cinematic;
    Domain::ImageProvider m_imageProvider = Domain::ImageProvider::auto_;
    QString m_imageWorkflow = QStringLiteral("auto");
    const BundledLibrary& m_voices;
};
