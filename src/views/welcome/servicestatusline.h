#pragma once

// One short line that says what is wrong with the connection to the story
// host, and nothing at all (no space taken) when the host is ready and has a
// writer. Read aloud as a sentence: "Quillmere is connecting."

#include "connection.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class StoryStore;

class ServiceStatusLine final : public QWidget {
    Q_OBJECT
public:
    struct Trouble {
        QString text;   // shown
        QString state;  // spoken, after "Quillmere "
        friend bool operator==(const Trouble&, const Trouble&) = default;
    };
    static std::optional<Trouble> trouble(const Store::Connection& connection);
    // "Quillmere " + state + ".".
    static QString spoken(const Trouble& trouble);

    explicit ServiceStatusLine(StoryStore& store, QWidget* parent = nullptr);

    QLabel* line() const { return m_line; }

private:
    void follow();

    StoryStore& m_store;
    QLabel* m_line;
};
