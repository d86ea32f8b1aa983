#include "widthhintbox.h"

#include <QLayout>

QSize WidthHintBox::hint(const QWidget* widget)
{
    QLayout* layout = widget->layout();
    if (!layout)
        return widget->QWidget::sizeHint();
    // As the layout's own total does: the widget's margins as its style sets them.
    widget->ensurePolished();
    const QSizePolicy::Policy vertical = widget->sizePolicy().verticalPolicy();
    const bool heightIsHinted = vertical != QSizePolicy::Ignored && !(vertical & QSizePolicy::ShrinkFlag);
    if (!layout->hasHeightForWidth() || heightIsHinted)
        return layout->totalSizeHint();
    const QMargins margins = widget->contentsMargins();
    return layout->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}
