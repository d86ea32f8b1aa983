#pragma once

// The story chosen in the library sidebar. The root window owns it and keeps
// it in step with the open story; the sidebar reads and sets it. Setting the
// id it already holds is no change.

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

signals:
    void changed();

private:
    std::optional<QString> m_id;
};
