#pragma once

// What the library shows in place of story rows when the filtered list is
// empty: with a search text, that nothing matches; without one, the welcome
// of a reader with no stories yet, with one card per starter idea the host's
// world themes give and a way to start from the reader's own idea. Either
// choice opens the new-story studio. The welcome asks the store for the world
// themes each time it is shown.

#include <QWidget>

class EmptyState;
class QVBoxLayout;
class StoryStore;

class EmptyShelf final : public QWidget {
    Q_OBJECT
public:
    enum class Face { noMatch, welcome };
    // Decided on the trimmed query alone.
    static Face face(const QString& query);
    // "No story matches “…”." for the trimmed query.
    static QString noMatchText(const QString& query);

    explicit EmptyShelf(StoryStore& store, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    Face shownFace() const { return m_face; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void showFace();
    void rebuildCards();
    void loadThemes();

    StoryStore& m_store;
    QString m_query;
    Face m_face = Face::welcome;
    EmptyState* m_noMatch;
    QWidget* m_welcome;
    QVBoxLayout* m_cards;
};
