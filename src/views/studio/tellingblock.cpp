#include "studio/tellingblock.h"

TellingBlock::TellingBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
