#pragma once

// One row of a story's voices section: whose voice it is, which host voice
// is cast now (or what happens without one), a chevron, and the sample
// button of the cast voice. Pressing anywhere but the sample opens the voice
// picker for the slot; the row changes nothing itself.

#include "characterseed.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class AuditionButton;
class InkLabel;
class StoryStore;

struct VoiceCastRowArgs {
    StoryStore* store = nullptr;
    // Whose voice this is ("Narrator", "Mara's voice").
    QString title = {};
    // Shown instead of a voice when none is cast ("Not chosen").
    QString unassigned = {};
    // The voice cast now; none when nothing is cast or it is not in the catalogue.
    std::optional<Domain::SpokenVoice> voice = {};
    // The line the sample speaks; may be empty.
    QString line = {};
    // Identifiers of the open button and of the sample button.
    QString identifier = {};
    QString sampleIdentifier = {};
    std::function<void()> onOpen = {};
};

// The row's open button: title, voice line and chevron.
class VoiceCastOpenButton final : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override;
};

class VoiceCastRow final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCastRow(VoiceCastRowArgs args, QWidget* parent = nullptr);

    QAbstractButton* openButton() const { return m_open; }
    InkLabel* titleLabel() const { return m_title; }
    InkLabel* voiceLabel() const { return m_voice; }
    // The fixed 32 x 32 square that holds the sample button; empty without a voice.
    QWidget* sampleSlot() const { return m_slot; }
    AuditionButton* auditionButton() const { return m_audition; }

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void followNarrator();

    VoiceCastRowArgs m_args;
    VoiceCastOpenButton* m_open;
    InkLabel* m_title;
    InkLabel* m_voice;
    QWidget* m_slot;
    AuditionButton* m_audition = nullptr;
};
