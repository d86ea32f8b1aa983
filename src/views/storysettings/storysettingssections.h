#pragma once

// The column of the story settings sheet: choices, who steers the reader's
// character, the writer, voices, pictures, point of view, passage length,
// rules, tabletop, expression, the adult range, the developer panel while it
// is revealed, and the colophon that reveals it. Every control shows the
// story it was last given and only asks for a change: each sends one field
// through the store and shows the new value once the store has adopted the
// host's answer. A newer story updates the controls in place.

#include "ink.h"
#include "story.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CharacterControlPicker;
class ChoicesSwitch;
class DeveloperSection;
class DeveloperTools;
class InkLabel;
class PassageLengthPicker;
class QAbstractButton;
class QVBoxLayout;
class SectionLabel;
class SelectChip;
class StoryStore;
class ToggleSwitch;
class VoiceSettingsSection;
class WriterPicker;

class StorySettingsSections final : public QWidget {
    Q_OBJECT
public:
    // Without developer tools the colophon counts no taps and no panel shows.
    StorySettingsSections(StoryStore& store, DeveloperTools* developer, Domain::Story story,
                          QWidget* parent = nullptr);
    ~StorySettingsSections() override;

    void setStory(Domain::Story story);
    const Domain::Story& story() const { return m_story; }

    // The passage length as the sheet sends it: one request in flight at a
    // time; a newer length replaces the one waiting; when a request ends, the
    // latest length is sent if it differs from the one sent last.
    void sendLength(int words);

    // ---- For tests and the sheet ----
    // The items of the column in order, by name ("choices", "rule", "writer", ...), visible ones only.
    QStringList shownItems() const;
    WriterPicker* writerPicker() const { return m_writer; }
    PassageLengthPicker* lengthPicker() const { return m_length; }
    VoiceSettingsSection* voices() const { return m_voices; }
    DeveloperSection* developerSection() const { return m_developerSection; }
    SectionLabel* perspectiveHeading() const { return m_perspectiveHeading; }
    QAbstractButton* colophon() const { return m_colophon; }

    static QString visualsNote(bool on);
    static QString matureNote(bool on);
    static bool tabletopOn(const QString& gameMode);

    // What the length sends share with the tasks that send them.
    struct LengthQueue;

private:
    struct Item {
        QString name;
        QWidget* widget;
    };
    void addItem(const QString& name, QWidget* widget);
    void refresh();
    void refreshDeveloper();
    QWidget* choiceGroup(const QString& heading, SectionLabel** label, QList<SelectChip*>& chips,
                         const QList<std::tuple<QString, QString, QString>>& choices,
                         const QString& identifierStem,
                         std::function<void(int)> send);
    QWidget* switchGroup(const QString& title, ToggleSwitch** toggle, InkLabel** note, const QString& identifier,
                         const QString& accessibleName, std::function<void(bool)> send);

    StoryStore& m_store;
    QPointer<DeveloperTools> m_developer;
    Domain::Story m_story;
    QVBoxLayout* m_column;
    QList<Item> m_items;

    ChoicesSwitch* m_choices;
    CharacterControlPicker* m_agency;
    WriterPicker* m_writer;
    QWidget* m_writerRule;
    VoiceSettingsSection* m_voices;
    QWidget* m_visuals;
    QWidget* m_visualsRule;
    ToggleSwitch* m_visualsSwitch;
    InkLabel* m_visualsNote;
    QWidget* m_perspective;
    SectionLabel* m_perspectiveHeading = nullptr;
    QList<SelectChip*> m_perspectiveChips;
    PassageLengthPicker* m_length;
    QWidget* m_rules;
    QList<SelectChip*> m_rulesChips;
    ToggleSwitch* m_tabletop;
    QWidget* m_expression;
    QList<SelectChip*> m_expressionChips;
    QWidget* m_mature;
    ToggleSwitch* m_matureSwitch;
    InkLabel* m_matureNote;
    QWidget* m_developerRule;
    QWidget* m_developerHolder;
    DeveloperSection* m_developerSection = nullptr;
    QAbstractButton* m_colophon;

    std::shared_ptr<LengthQueue> m_lengthQueue;
};
