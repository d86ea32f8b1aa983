#pragma once

// How the new story is told: who steers, the writer, fiction or tabletop,
// choices, rules, expression, passage length and, when the host can draw,
// visuals and their settings. Nothing here talks to the host but the ask for
// its image runners.

#include "studio/studiocontext.h"

#include <QWidget>

class TellingBlock final : public QWidget {
    Q_OBJECT
public:
    explicit TellingBlock(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
