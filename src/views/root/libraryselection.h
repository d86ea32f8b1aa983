#pragma once

// The story chosen in the library sidebar. The root window owns it and keeps
// it in step with the open story; the sidebar reads and sets it. Setting the
// id it already holds is no change. The reader choosing the row it already
// holds is a choice all the same: the root opens that story when it is not
// open (after a sign-out the selection outlives the story it opened).

#include <QObject>
#include <QString>

#include <optional>

class LibrarySelection final : public QObject {
    Q_OBJECT
public:
    explicit LibrarySelection(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& id() const { return m_id; }
    void set(std::optional<QString> id)
    {
        if (id == m_id)
            return;
        m_id = std::move(id);
        emit changed();
    }

    // The reader chose this story's row.
    void choose(const QString& id)
    {
        if (m_id == id)
            emit chosenAgain();
        else
            set(id);
    }

    // The reader opened this story's row with Return: its reading screen,
    // once shown, takes the keyboard. Said before the row is chosen.
    void enter(const QString& id) { emit entered(id); }

signals:
    void changed();
    void entered(const QString& id);
    // The reader chose the story already selected.
    void chosenAgain();

private:
    std::optional<QString> m_id;
};
