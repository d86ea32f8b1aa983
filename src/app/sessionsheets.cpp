#include "sessionsheets.h"

#include "common/keylesssheet.h"
#include "storystore.h"

#include <QApplication>
#include <QDialog>
#include <QList>

#include <algorithm>

namespace {

// How many windows stand between the sheet and `window`; -1 when the sheet
// is not over that window at all.
int sheetDepth(const QWidget* sheet, const QWidget* window)
{
    int depth = 0;
    for (const QWidget* w = sheet->parentWidget(); w; w = w->parentWidget()) {
        if (w == window)
            return depth;
        if (w->isWindow())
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
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<QDialog*>(top);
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
