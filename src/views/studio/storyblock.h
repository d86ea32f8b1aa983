#pragma once

// The story-level fields of a new story: title, setting, place, tone with the
// world's suggestions, themes and the opening image.

#include "studio/studiocontext.h"

#include <QWidget>

#include <optional>
#include <utility>

class SettingPicker;
class StudioField;
class StudioTokens;
class WorldSuggestions;

class StoryBlock final : public QWidget {
    Q_OBJECT
public:
    explicit StoryBlock(StudioContext context, QWidget* parent = nullptr);

    // The text field of `which` (title, world, tone, opening image); none for others.
    StudioField* field(HostAPI::DraftField which) const;
    StudioTokens* themes() const { return m_themes; }
    WorldSuggestions* toneSuggestions() const { return m_tones; }

private:
    struct TextField {
        HostAPI::DraftField which;
        StudioField* field;
        const QString& (StoryDraft::*read)() const;
    };

    StudioField* addField(HostAPI::DraftField which, const QString& prompt, std::optional<std::pair<int, int>> lines,
                          const QString& (StoryDraft::*read)() const, void (StoryDraft::*write)(const QString&),
                          void (StoryDraft::*changed)());
    void refreshTexts();
    void refreshStates();
    void refreshTones();

    StudioContext m_context;
    QList<TextField> m_fields;
    SettingPicker* m_setting;
    WorldSuggestions* m_tones;
    StudioTokens* m_themes;
};
