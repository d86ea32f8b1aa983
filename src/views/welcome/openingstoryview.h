#pragma once

// What the detail column shows while a story is being opened: a small spinner
// and the word "Opening" in the middle of the page.

#include "pagebackground.h"

class OpeningStoryView final : public PageBackground {
    Q_OBJECT
public:
    explicit OpeningStoryView(QWidget* parent = nullptr);
};
