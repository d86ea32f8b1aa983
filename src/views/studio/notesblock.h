#pragma once

// Notes for the writer: the direction and the themes to emphasize, two free
// texts that travel with every fill and with the new story.

#include "studio/studiocontext.h"

#include <QWidget>

class InkField;

class NotesBlock final : public QWidget {
    Q_OBJECT
public:
    explicit NotesBlock(StudioContext context, QWidget* parent = nullptr);

    InkField* directionField() const { return m_direction; }
    InkField* currentField() const { return m_current; }

private:
    void refresh();

    StudioContext m_context;
    InkField* m_direction;
    InkField* m_current;
};
