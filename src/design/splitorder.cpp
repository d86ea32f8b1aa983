#include "splitorder.h"

#include <QSplitter>

void Kit::orderChildrenBySplit(QSplitter* split)
{
    if (!split)
        return;
    QList<QWidget*> panes;
    for (int i = 0; i < split->count(); ++i)
        if (QWidget* pane = split->widget(i); pane && pane->parentWidget() == split)
            panes << pane;
    // From the last one up: each goes just before the one after it when it
    // stands later, so panes already in order stay where they are.
    const QObjectList& children = split->children();
    for (qsizetype i = panes.size() - 2; i >= 0; --i)
        if (children.indexOf(panes[i]) > children.indexOf(panes[i + 1]))
            panes[i]->stackUnder(panes[i + 1]);
}
