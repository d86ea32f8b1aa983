/*
 * Puts a sheet's title and its Done button in one row; the title takes all the spare width, which
 * pushes Done to the far edge, and the caller connects Done's click.
 */
#include "sheets/sheettitlebar.h"

#include "fonts.h"
#include "inklabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>

SheetTitleBar sheetTitleBar(const QString& title, EmberButtonStyle doneStyle, QMargins margins, QWidget* parent)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(margins);
    auto* label = new InkLabel(title, Fonts::ui(15, Fonts::Weight::semibold), Ink::prose, parent);
    auto* done = new EmberButton(QCoreApplication::translate("SheetTitleBar", "Done"), doneStyle, parent);
    layout->addWidget(label, 1);
    layout->addWidget(done);
    return {layout, label, done};
}
