#pragma once

// A button without chrome: its title alone, in one colour token, with a
// pointing hand; dimmed while disabled.

#include "ink.h"

#include <QPushButton>

QPushButton* plainButton(const QString& title, AdaptiveColor color, const QFont& font, QWidget* parent);
