#include "studio/notesblock.h"

NotesBlock::NotesBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
