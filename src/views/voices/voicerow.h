#pragma once

// One voice in the voice picker: a radio-style choose button with the
// voice's name and one line about it, and its audition button. The narrator
// option is a row without a voice id and so without an audition button.

#include "media/auditionstate.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class AuditionButton;
class InkLabel;
class Narrator;

struct VoiceRowArgs {
    QString name = {};
    // One line under the name; none shown when empty.
    QString detail = {};
    // Empty for the narrator option.
    QString voiceID = {};
    bool chosen = false;
    AuditionState audition = AuditionState::idle;
    const Narrator* narrator = nullptr;
    std::function<void()> onChoose = {};
    std::function<void()> onAudition = {};
};

// The row's choose button: the radio mark, the name and the detail.
class VoicePickButton final : public QAbstractButton {
    Q_OBJECT
public:
    VoicePickButton(const VoiceRowArgs& args, QWidget* parent);
    void setAudition(AuditionState audition);
    InkLabel* nameLabel() const { return m_name; }
    InkLabel* detailLabel() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_chosen;
    InkLabel* m_name;
    InkLabel* m_detail = nullptr;
};

class VoiceRow final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceRow(VoiceRowArgs args, QWidget* parent = nullptr);

    const QString& voiceID() const { return m_args.voiceID; }
    bool isChosen() const { return m_args.chosen; }
    AuditionState audition() const { return m_args.audition; }
    void setAudition(AuditionState audition);
    VoicePickButton* pickButton() const { return m_pick; }
    // None for the narrator option.
    AuditionButton* auditionButton() const { return m_audition; }
    // Whether the audition mark at the leading edge is drawn.
    bool showsMark() const { return m_args.audition != AuditionState::idle; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    VoiceRowArgs m_args;
    VoicePickButton* m_pick;
    AuditionButton* m_audition = nullptr;
    bool m_hovered = false;
};
