#pragma once

// A plain-text label in one colour token, recoloured when the scheme changes.

#include "ink.h"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

QLabel* inkLabel(const QString& text, AdaptiveColor color, const QFont& font, QWidget* parent);
