#pragma once

// The row of one voice casting slot, in its plainest form: the slot's title,
// the chosen voice's name (or what happens without one), a sample button and
// the whole row opening the slot's voice picker. The full casting row
// replaces it; its inputs are the same.

#include "characterseed.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class GlyphButton;
class InkLabel;
class StoryStore;

class VoiceCastRowStandIn final : public QAbstractButton {
    Q_OBJECT
public:
    struct Args {
        QString title = {};
        // Shown when no voice is chosen.
        QString unassigned = {};
        std::optional<Domain::SpokenVoice> voice = {};
        // The line the sample speaks; may be empty.
        QString line = {};
        QString identifier = {};
        QString sampleIdentifier = {};
        std::function<void()> onOpen = {};
    };
    VoiceCastRowStandIn(StoryStore& store, Args args, QWidget* parent = nullptr);

    QString voiceLine() const;
    GlyphButton* sampleButton() const { return m_sample; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StoryStore& m_store;
    Args m_args;
    InkLabel* m_voice;
    GlyphButton* m_sample;
};
