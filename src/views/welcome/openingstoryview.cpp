/*
 * Lays out the whole page in the constructor and has nothing to update afterwards.
 */
#include "welcome/openingstoryview.h"

#include "inklabel.h"
#include "common/smallspinner.h"
#include "fonts.h"
#include "spacing.h"

#include <QLabel>
#include <QVBoxLayout>

OpeningStoryView::OpeningStoryView(QWidget* parent) : PageBackground(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(Spacing::group);
    // This stretch and the equal one at the end keep the spinner and word at mid-height.
    column->addStretch(1);
    column->addWidget(new SmallSpinner(Ink::muted, this), 0, Qt::AlignHCenter);
    column->addWidget(
        new InkLabel(QStringLiteral("Opening"), Fonts::ui(TypeScale::note), Ink::muted, this), 0,
        Qt::AlignHCenter);
    column->addStretch(1);
}
