#pragma once

// The sheet a widget lies in. A sheet is drawn inside its window, so a
// widget's window is the main window whether or not it is in a sheet: the
// tests ask the sheet that contains it instead.

#include "sheets/sheet.h"

#include <QWidget>

namespace apptesting {

// The innermost sheet containing `widget` (the widget itself when it is one); null when none does.
inline Sheet* sheetOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<Sheet*>(w))
            return sheet;
    return nullptr;
}

} // namespace apptesting
