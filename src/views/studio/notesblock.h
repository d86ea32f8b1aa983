#pragma once

// Notes for the writer: the direction and the themes to emphasize, two free
// texts that travel with every fill and with the new story.

#include "studio/studiocontext.h"

#include <QWidget>

class NotesBlock final : public QWidget {
    Q_OBJECT
public:
    explicit NotesBlock(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
