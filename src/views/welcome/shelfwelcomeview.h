#pragma once

// What the detail column shows with no story open or opening: the wordmark,
// a line about the connection when there is something to say, one action
// (a new story when the host is ready, otherwise another try to reach it) and
// the service status line at the foot.

#include "connection.h"
#include "pagebackground.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class EmberButton;
class QLabel;
class ServiceStatusLine;
class StoryStore;

class ShelfWelcomeView final : public PageBackground {
    Q_OBJECT
public:
    enum class Action { newStory, tryAgain };
    struct Content {
        std::optional<QString> line;
        Action action = Action::tryAgain;
        friend bool operator==(const Content&, const Content&) = default;
    };
    static Content content(const Store::Connection& connection);

    explicit ShelfWelcomeView(StoryStore& store, QWidget* parent = nullptr);

    QLabel* lineLabel() const { return m_line; }
    EmberButton* actionButton() const { return m_action; }
    ServiceStatusLine* statusLine() const { return m_status; }

private:
    void follow();
    void act();

    StoryStore& m_store;
    QLabel* m_line;
    EmberButton* m_action;
    ServiceStatusLine* m_status;
};
