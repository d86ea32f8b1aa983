/*
 * Lays out a labelled switch over a note and hands a requested flip to the callback. The answer
 * comes back through setOn, which updates the switch and the note together so that they can't
 * disagree.
 */
#include "telling/choicesswitch.h"

#include "fonts.h"
#include "inklabel.h"
#include "settingrow.h"
#include "spacing.h"
#include "toggleswitch.h"

#include <QVBoxLayout>

ChoicesSwitch::ChoicesSwitch(bool isOn, const QString& identifier, std::function<void(bool)> set, QWidget* parent)
    : QWidget(parent), m_set(std::move(set))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    m_switch = new ToggleSwitch(isOn, this);
    m_switch->setObjectName(identifier);
    m_switch->setAccessibleName(QStringLiteral("Choices"));
    column->addWidget(new SettingRow(QStringLiteral("Choices"), m_switch, this));
    m_note = wrapped(new InkLabel(note(isOn), Fonts::ui(11.5), Ink::muted, this));
    m_note->setObjectName(identifier + QStringLiteral(".note"));
    column->addWidget(m_note);
    // The callback may be empty: calling an empty std::function throws, so the flip is dropped
    // instead.
    connect(m_switch, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        if (m_set)
            m_set(on);
    });
}

void ChoicesSwitch::setOn(bool on)
{
    m_switch->setOn(on);
    m_note->setText(note(on));
}

// Static, so the constructor and setOn share one wording and it can be read without a widget.
QString ChoicesSwitch::note(bool on)
{
    return on ? QStringLiteral("After each passage, pick what happens next from a few choices. You can still write your own.")
              : QStringLiteral("You write what happens next.");
}
