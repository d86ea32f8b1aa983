#pragma once

// One voice archetype in the archetype picker: its name and tradition as one
// button that chooses or unchooses it, a button that opens a panel showing how
// it speaks (sample lines, three traits, what it is drawn from), and a mark of
// whether it is chosen. The row decides nothing: the picker tells it whether it
// is chosen and whether its details are open, and hears its presses.

#include "drafting/bundledlibrary.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class GlyphButton;
class InkLabel;
class QSpacerItem;
class QVariantAnimation;

struct ArchetypeRowArgs {
    VoiceArchetype archetype = {};
    bool isOn = false;
    bool isPreviewing = false;
    // The row's main press: choose or unchoose.
    std::function<void()> onToggle = {};
    // The details button.
    std::function<void()> onPreview = {};
};

// The name over the tradition; the whole rectangle takes the press. Checked
// (the selected trait) while the archetype is chosen.
class ArchetypeChoiceButton final : public QAbstractButton {
    Q_OBJECT
public:
    ArchetypeChoiceButton(const VoiceArchetype& archetype, QWidget* parent = nullptr);
    void setOn(bool on);
    InkLabel* nameLabel() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}  // the state follows the character only

private:
    void restyle();

    InkLabel* m_name;
    InkLabel* m_tradition;
};

// How the archetype speaks, beside a thin accent bar.
class ArchetypeDetails final : public QWidget {
    Q_OBJECT
public:
    explicit ArchetypeDetails(const VoiceArchetype& archetype, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class ArchetypeRow final : public QWidget {
    Q_OBJECT
public:
    explicit ArchetypeRow(ArchetypeRowArgs args, QWidget* parent = nullptr);

    // How long the details take to open or close.
    static constexpr int detailsMilliseconds = 150;

    const VoiceArchetype& archetype() const { return m_args.archetype; }
    bool isOn() const { return m_args.isOn; }
    bool isPreviewing() const { return m_args.isPreviewing; }
    void setOn(bool on);
    // Opens or closes the details; `animated` eases the panel open or shut.
    void setPreviewing(bool previewing, bool animated);

    ArchetypeChoiceButton* choiceButton() const { return m_choice; }
    GlyphButton* detailsButton() const { return m_detailsButton; }
    // The symbol of the choice mark: "checkmark.circle.fill" or "circle".
    QString markSymbol() const;
    // The panel while the details are open (or still closing); none otherwise.
    ArchetypeDetails* details() const { return m_details; }
    // Whether the panel is being eased open or shut now.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The details button and the panel for the present state.
    void showPreviewState();
    // Ends the easing: the panel shown at its full height, or gone.
    void settleDetails();

    ArchetypeRowArgs m_args;
    ArchetypeChoiceButton* m_choice;
    GlyphButton* m_detailsButton;
    QSpacerItem* m_markSlot;
    QWidget* m_clip;
    ArchetypeDetails* m_details = nullptr;
    QVariantAnimation* m_ease;
};
