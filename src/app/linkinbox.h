#pragma once

// Where links handed to the application wait until the window can take them:
// delivered links queue until a handler is installed, which then gets the
// queue in arrival order; from then on links pass straight through. Nothing
// is inspected, filtered or de-duplicated here: the same link twice is
// handed over twice.

#include <QList>
#include <QUrl>

#include <functional>

class LinkInbox {
public:
    using Handler = std::function<void(const QUrl&)>;

    void deliver(const QList<QUrl>& urls);
    // Replaces any earlier handler, then hands it what waited, in order.
    void installHandler(Handler handler);

    const QList<QUrl>& pending() const { return m_pending; }

private:
    Handler m_handler;
    QList<QUrl> m_pending;
};

// The links among a command line's arguments: each argument that is not an
// option, read strictly, kept when it is valid and has a scheme.
QList<QUrl> linksFromArguments(const QStringList& arguments);
