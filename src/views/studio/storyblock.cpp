#include "studio/storyblock.h"

StoryBlock::StoryBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
