#pragma once

// One short line that says what is wrong with the connection to the story
// host, and nothing at all (no space taken) when the host is ready and has a
// writer. Read aloud as a sentence: "Quillmere is connecting." Where room is
// short it yields to its neighbours: the text is cut with an ellipsis, and
// its tooltip and accessible name keep it whole.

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
    // The whole text, however much of it is shown.
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void elide();

    StoryStore& m_store;
    QLabel* m_line;
    QString m_full;
};
