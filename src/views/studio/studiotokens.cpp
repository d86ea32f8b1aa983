#include "studio/studiotokens.h"

StudioTokens::StudioTokens(StudioTokensArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
}

void StudioTokens::setState(bool, bool) {}

void StudioTokens::refresh() {}
