#include "studio/companionblock.h"

CompanionBlock::CompanionBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
