#pragma once

// The "Voices" part of the story settings: reading aloud on or off for the
// story, reading each new passage aloud unasked, and a voice for the narrator
// and for each active, named character, each chosen in a voice picker that
// opens for one casting slot at a time. It says when the host cannot read
// aloud and shows the narrator's latest trouble. It keeps no copy of the
// settings: every control shows the story it was last given, and it disables
// itself while a settings change is in flight.

#include "media/voicecasting.h"
#include "story.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class InkLabel;
class Notice;
class QVBoxLayout;
class SettingRow;
class StoryStore;
class ToggleSwitch;

class VoiceSettingsSection final : public QWidget {
    Q_OBJECT
public:
    // One voice to be chosen: the narrator's (empty character id) or a character's.
    struct CastingSlot {
        QString characterID;
        QString title;
        VoiceCasting casting = VoiceCasting::narrator;
        QString current;
        QString line;

        // The character's id, or "narrator".
        QString identity() const;
        friend bool operator==(const CastingSlot&, const CastingSlot&) = default;
    };

    VoiceSettingsSection(StoryStore& store, Domain::Story story, QWidget* parent = nullptr);
    ~VoiceSettingsSection() override;

    void setStory(Domain::Story story);

    // Closes the picker, stops what is being read and sends the choice.
    void choose(const QString& voiceID, const CastingSlot& slot);
    // Opens the picker for the slot (what a row does).
    void open(const CastingSlot& slot);

    // The characters that get a row: active and named, in stored order.
    static QList<Domain::Character> castCharacters(const Domain::Story& story);

    const std::optional<CastingSlot>& casting() const { return m_casting; }
    QDialog* pickerSheet() const { return m_picker; }
    ToggleSwitch* readAloudSwitch() const { return m_readAloud; }
    ToggleSwitch* autoNarrateSwitch() const { return m_autoNarrate; }
    // How many times the section asked for the voices (once per showing).
    int voiceLoads() const { return m_loads; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    CastingSlot narratorSlot() const;
    CastingSlot characterSlot(const Domain::Character& character) const;
    static QCoro::Task<> loadVoices(QPointer<VoiceSettingsSection> self, quint64 showing);

    StoryStore& m_store;
    Domain::Story m_story;
    std::optional<CastingSlot> m_casting;
    QPointer<QDialog> m_picker;
    InkLabel* m_unavailable;
    QWidget* m_controls;
    ToggleSwitch* m_readAloud;
    SettingRow* m_autoRow;
    ToggleSwitch* m_autoNarrate;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QStringList m_rowsKey;
    Notice* m_trouble = nullptr;
    QVBoxLayout* m_column;
    int m_loads = 0;
    quint64 m_showing = 0;
};
