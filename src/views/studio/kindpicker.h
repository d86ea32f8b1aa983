#pragma once

// The "Kind of story" chips, one per world theme of the host, with the chosen
// theme's description under them.

#include "studio/studiocontext.h"

#include <QWidget>

class KindPicker final : public QWidget {
    Q_OBJECT
public:
    explicit KindPicker(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
