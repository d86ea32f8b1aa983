#pragma once

// The scrolling map of one family: a card per visible row, indented by depth,
// with connector lines and a fold control on paths that have branches. The
// view paints the visible rows' connectors beneath the cards, since lines
// reach into the gaps between rows. A click on a card activates its path
// (the page selects it, or pushes its preview); the fold control folds;
// connectors take no clicks. The current index is the keyboard-focused path:
// Return and Space activate it, Left folds it, Right unfolds it.

#include <QListView>
#include <optional>

class PathTreeModel;

class QAbstractButton;

class PathTreeView final : public QListView
{
    Q_OBJECT
public:
    explicit PathTreeView(PathTreeModel* model, QWidget* parent = nullptr);

    PathTreeModel* treeModel() const { return m_model; }
    QModelIndex indexFor(const QString& id) const;
    // In viewport coordinates; empty when the path has no visible row (or no fold control).
    QRect cardRect(const QString& id) const;
    QRect foldRect(const QString& id) const;
    // Centres the path's row; a path without a row scrolls nothing.
    void centre(const QString& id);
    // The keyboard-focused path, if any.
    std::optional<QString> focusedNode() const;
    void setFocusedNode(const std::optional<QString>& id);

signals:
    void activatedPath(const QString& id);
    void foldToggled(const QString& id);
    void focusedNodeChanged(const std::optional<QString>& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void markCurrent();
    // Places one fold control over each visible row's fold, for assistive
    // technology; the row's drawing shows it.
    void placeFolds();

    PathTreeModel* m_model;
    QPersistentModelIndex m_pressed;
    bool m_pressedFold = false;
    QList<QAbstractButton*> m_folds;
};
