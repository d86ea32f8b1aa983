#include "studio/moreoptions.h"

#include "studio/characterdetailsblock.h"
#include "studio/companionblock.h"
#include "studio/notesblock.h"
#include "studio/storyblock.h"
#include "studio/tellingblock.h"

#include <QVBoxLayout>

MoreOptions::MoreOptions(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    m_character = new CharacterDetailsBlock(
        m_context,
        [context = m_context] {
            if (context.pickVoice)
                context.pickVoice(context.draft->protagonist());
        },
        this);
    m_story = new StoryBlock(m_context, this);
    m_companions = new CompanionBlock(m_context, this);
    m_notes = new NotesBlock(m_context, this);
    m_telling = new TellingBlock(m_context, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget* block : {static_cast<QWidget*>(m_character), static_cast<QWidget*>(m_story),
                           static_cast<QWidget*>(m_companions), static_cast<QWidget*>(m_notes),
                           static_cast<QWidget*>(m_telling)})
        column->addWidget(block);
}
