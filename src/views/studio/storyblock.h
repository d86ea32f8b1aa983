#pragma once

// The story-level fields of a new story: title, setting, place, tone with the
// world's suggestions, themes and the opening image.

#include "studio/studiocontext.h"

#include <QWidget>

class StoryBlock final : public QWidget {
    Q_OBJECT
public:
    explicit StoryBlock(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
