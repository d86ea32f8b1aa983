#include "sessionsheets.h"

#include "common/keylesssheet.h"
#include "sheets/sheet.h"
#include "storystore.h"

#include <QApplication>
#include <QDialog>
#include <QList>

#include <algorithm>

namespace {

// What a sheet was opened over: a sheet drawn inside its window lies in the
// window's layer, but belongs to the widget it was made with.
const QWidget* beneath(const QWidget* widget)
{
    if (auto* sheet = qobject_cast<const Sheet*>(widget))
        return sheet->origin();
    return widget->parentWidget();
}

// How many sheets or windows stand between the sheet and `window`; -1 when
// the sheet is not over that window at all.
int sheetDepth(const QWidget* sheet, const QWidget* window)
{
    int depth = 0;
    for (const QWidget* w = beneath(sheet); w; w = beneath(w)) {
        if (w == window)
            return depth;
        if (w->isWindow() || qobject_cast<const Sheet*>(w))
            ++depth;
    }
    return -1;
}

} // namespace

SessionSheets::SessionSheets(StoryStore& store, QWidget* content)
    : QObject(content), m_content(content)
{
    connect(&store, &StoryStore::sessionEnding, this, [this] {
        if (m_content)
            closeKeySheets(m_content);
    });
}

void SessionSheets::closeKeySheets(QWidget* content)
{
    QWidget* window = content->window();
    QList<std::pair<int, QPointer<QDialog>>> open;
    // Sheets lie inside their window; alerts are windows of their own.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(widget);
        if (!sheet || !sheet->isVisible() || isKeyless(sheet))
            continue;
        const int depth = sheetDepth(sheet, window);
        if (depth >= 0)
            open.append({depth, sheet});
    }
    // A sheet opened over another goes before the one under it.
    std::stable_sort(open.begin(), open.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, sheet] : open) {
        // done() rather than reject(): a sheet that holds itself open while
        // it saves or keeps changes cannot send them any more.
        if (sheet && sheet->isVisible())
            sheet->done(QDialog::Rejected);
    }
}
