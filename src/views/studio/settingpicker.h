#pragma once

// The "Setting" chips of the chosen world theme, with the chosen setting's
// description under them.

#include "studio/studiocontext.h"

#include <QWidget>

class SettingPicker final : public QWidget {
    Q_OBJECT
public:
    explicit SettingPicker(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
