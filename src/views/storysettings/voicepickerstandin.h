#pragma once

// The voice picker of one casting slot, in its plainest form: the host's
// voices as a list with the chosen one marked, "Narrator reads them" for a
// character's slot, and "Done". The full voice picker replaces it; its
// inputs are the same.

#include "media/voicecasting.h"

#include <QWidget>

#include <functional>

class SelectChip;
class StoryStore;

class VoicePickerStandIn final : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QString title = {};
        VoiceCasting casting = VoiceCasting::narrator;
        // The voice chosen so far; may be empty.
        QString chosen = {};
        QString line = {};
        // Called with the chosen voice id; empty for "Narrator reads them".
        std::function<void(const QString&)> onChoose = {};
    };
    VoicePickerStandIn(StoryStore& store, Args args, QWidget* parent = nullptr);

    SelectChip* narratorChoice() const { return m_narrator; }

signals:
    void doneRequested();

private:
    SelectChip* m_narrator = nullptr;
};
