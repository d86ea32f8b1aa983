#include "welcome/openingstoryview.h"

#include "common/inklabel.h"
#include "common/smallspinner.h"
#include "fonts.h"

#include <QLabel>
#include <QVBoxLayout>

OpeningStoryView::OpeningStoryView(QWidget* parent) : PageBackground(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new SmallSpinner(Ink::muted, this), 0, Qt::AlignHCenter);
    column->addWidget(inkLabel(QStringLiteral("Opening"), Ink::muted, Fonts::ui(12), this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}
