#include "studio/characterdetailsblock.h"

CharacterDetailsBlock::CharacterDetailsBlock(StudioContext context, std::function<void()> onPickVoice, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_onPickVoice(std::move(onPickVoice))
{
}
