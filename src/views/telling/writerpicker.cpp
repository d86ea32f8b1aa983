/*
 * Lights the chip whose id matches the chosen writer; with no match, all chips stay off. A changed
 * list throws the old chips away and builds new ones, while a changed writer only relights those
 * that stand. A click goes out through `choose` and leaves the stored writer alone, so the owner
 * answers with setWriter() to move the choice.
 */
#include "telling/writerpicker.h"
#include "choicegroup.h"

#include "fonts.h"
#include "inklabel.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"

#include <QVBoxLayout>

WriterPicker::WriterPicker(Args args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::item);
    m_column->addWidget(new SectionLabel(QStringLiteral("Writer"), Ink::muted, this));
    if (m_args.note) {
        m_note = wrapped(new InkLabel(*m_args.note, Fonts::ui(11.5), Ink::muted, this));
        m_note->setObjectName(m_args.identifier + QStringLiteral(".note"));
        m_column->addWidget(m_note);
    }
    rebuild();
}

QString WriterPicker::chosenID(const QString& writer)
{
    return writer.isEmpty() ? QStringLiteral("current") : writer;
}

QString WriterPicker::detail(const HostAPI::WriterProfile& profile)
{
    return profile.style + QStringLiteral(". ") + profile.description;
}

void WriterPicker::setWriters(const QList<HostAPI::WriterProfile>& writers)
{
    if (writers == m_args.writers)
        return;
    m_args.writers = writers;
    rebuild();
}

void WriterPicker::setWriter(const QString& writer)
{
    if (writer == m_args.writer)
        return;
    m_args.writer = writer;
    refresh();
}

void WriterPicker::rebuild()
{
    // A deleted widget leaves its layout by itself, so the note is back at index 1 and the new
    // chips go in ahead of it.
    qDeleteAll(m_chips);
    m_chips.clear();
    int at = 1;  // after the heading, before the note
    for (const HostAPI::WriterProfile& profile : std::as_const(m_args.writers)) {
        auto* chip = new SelectChip({.title = profile.name, .detail = detail(profile), .stacked = true}, this);
        chip->setObjectName(m_args.identifier + QLatin1Char('.') + profile.id);
        m_column->insertWidget(at++, chip);
        ChoiceGroup::within(this, {.pick = ChoiceGroup::Pick::one})->add(chip);
        // The id is copied into the handler, so it does not point into the list that setWriters()
        // can replace.
        connect(chip, &QAbstractButton::clicked, this, [this, id = profile.id] {
            if (m_args.choose)
                m_args.choose(id);
        });
        m_chips.append(chip);
    }
    refresh();
}

void WriterPicker::refresh()
{
    const QString chosen = chosenID(m_args.writer);
    // Chip i belongs to writer i: rebuild() fills the chips in the order of the list, and at()
    // needs both equally long.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_args.writers.at(i).id == chosen);
}
