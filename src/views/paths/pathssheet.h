#pragma once

// The content of the paths sheet: a small navigation stack. A bar with Back
// (above a pushed page only), the top page's title and "Done" stands over the
// pages: the story paths page at the root and, in the narrow layout, the
// preview pages its rows push. Back deletes the top page.

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class StoryPathsPage;
class StoryStore;

class PathsSheet final : public QWidget
{
    Q_OBJECT
public:
    PathsSheet(StoryStore& store, std::optional<QString> focusStoryID,
               std::function<void(QString)> openPath, std::function<void()> close,
               QWidget* parent = nullptr);

    StoryPathsPage* root() const { return m_root; }
    QStackedWidget* stack() const { return m_stack; }
    QString title() const;
    void push(QWidget* page, const QString& title);
    void back();

private:
    void refreshBar();

    QStackedWidget* m_stack;
    StoryPathsPage* m_root;
    QPushButton* m_back;
    QLabel* m_title;
    QStringList m_titles;
};
