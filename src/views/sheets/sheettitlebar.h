#pragma once

// The bar a sheet draws over its own content: the title at the leading edge
// and "Done" at the trailing one.

#include "emberbutton.h"

#include <QMargins>
#include <QString>

class InkLabel;
class QHBoxLayout;
class QWidget;

struct SheetTitleBar {
    QHBoxLayout* layout;
    InkLabel* title;
    EmberButton* done;
};

// The caller adds `layout` where the bar goes; the widgets belong to `parent`.
SheetTitleBar sheetTitleBar(const QString& title, EmberButtonStyle doneStyle, QMargins margins, QWidget* parent);
