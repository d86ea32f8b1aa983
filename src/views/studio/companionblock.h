#pragma once

// The companions of a new story: a card for each, the host's suggestions,
// "Add someone" and the lock that holds the whole list through host fills.

#include "studio/studiocontext.h"

#include <QWidget>

class CompanionBlock final : public QWidget {
    Q_OBJECT
public:
    explicit CompanionBlock(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
