#pragma once

// How the new story is told: who steers, the writer, fiction or tabletop,
// choices, rules, expression, passage length and, when the host can draw,
// visuals and their settings. Nothing here talks to the host but the ask for
// its image runners. Hidden controls leave the draft's values alone; they
// still travel with the story when it is created.

#include "connection.h"
#include "studio/studiocontext.h"

#include <QCoroTask>

#include <QList>
#include <QWidget>

class CharacterControlPicker;
class ChoicesSwitch;
class Disclosure;
class ImageFrequencyPicker;
class ImageRunnerPicker;
class InkField;
class PassageLengthPicker;
class SelectChip;
class SettingRow;
class ToggleSwitch;
class WriterPicker;

class TellingBlock final : public QWidget {
    Q_OBJECT
public:
    explicit TellingBlock(StudioContext context, QWidget* parent = nullptr);

    // Which of the controls that come and go are shown.
    struct Shown {
        bool writers = false; // the host's writers are offered
        bool visuals = false;
        bool images = false;
        bool runner = false; // inside the images group
        bool reading = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    static Shown shown(const Store::Connection& connection, bool visualsEnabled, bool revealed);
    static QString frequencySummary(Domain::ImageFrequency frequency);
    static QString readingSummary(Domain::QualityMode quality);
    // The world's look, or a neutral one while no world gives any.
    static QString lookPrompt(const QString& worldImageStyle);

    CharacterControlPicker* controlPicker() const { return m_control; }
    WriterPicker* writerPicker() const { return m_writers; }
    ChoicesSwitch* choicesSwitch() const { return m_choices; }
    const QList<SelectChip*>& ruleChips() const { return m_rules; }
    PassageLengthPicker* lengthPicker() const { return m_length; }
    SettingRow* visualsRow() const { return m_visualsRow; }
    ToggleSwitch* visualsSwitch() const { return m_visuals; }
    Disclosure* images() const { return m_images; }
    ImageFrequencyPicker* frequencyPicker() const { return m_frequency; }
    InkField* lookField() const { return m_look; }
    ToggleSwitch* autoIllustrateSwitch() const { return m_autoIllustrate; }
    ImageRunnerPicker* runnerPicker() const { return m_runner; }
    Disclosure* reading() const { return m_reading; }
    const QList<SelectChip*>& readingChips() const { return m_readingChips; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildPlay(QWidget* box);
    void buildImages();
    void buildReading();
    void bindProtagonist();
    void refreshChips();
    void refreshShown();
    void refreshImages();
    // Asks for the host's image runners while visuals are on and none are
    // known; a later ask, or the block leaving the screen, supersedes it.
    void askForCapabilities();
    QCoro::Task<> capabilitiesTask();

    StudioContext m_context;
    CharacterControlPicker* m_control;
    WriterPicker* m_writers;
    SelectChip* m_fiction;
    SelectChip* m_tabletop;
    ChoicesSwitch* m_choices;
    QList<SelectChip*> m_rules;
    QList<SelectChip*> m_expressions;
    PassageLengthPicker* m_length;
    SettingRow* m_visualsRow;
    ToggleSwitch* m_visuals;
    Disclosure* m_images;
    ImageFrequencyPicker* m_frequency;
    InkField* m_look;
    ToggleSwitch* m_autoIllustrate;
    ImageRunnerPicker* m_runner;
    Disclosure* m_reading;
    QList<SelectChip*> m_readingChips;
    QMetaObject::Connection m_nameWatch;
    quint64 m_askGeneration = 0;
};
