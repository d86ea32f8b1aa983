/*
 * Holds links in a list while no handler is set, and picks links out of command-line arguments.
 */
#include "linkinbox.h"

#include <QStringList>

void LinkInbox::deliver(const QList<QUrl>& urls)
{
    if (!m_handler) {
        m_pending += urls;
        return;
    }
    for (const QUrl& url : urls)
        m_handler(url);
}

void LinkInbox::installHandler(Handler handler)
{
    // Set before the queue is emptied, so a nested delivery is not queued again.
    m_handler = std::move(handler);
    // Taken first: a handler that delivers more links meanwhile gets them straight.
    const QList<QUrl> waiting = std::exchange(m_pending, {});
    for (const QUrl& url : waiting)
        m_handler(url);
}

QList<QUrl> linksFromArguments(const QStringList& arguments)
{
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        // A plain word such as notes.txt parses as a valid relative URL; the missing scheme rules
        // it out.
        if (url.isValid() && !url.scheme().isEmpty())
            links << url;
    }
    return links;
}
