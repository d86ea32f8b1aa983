/*
 * Supplies the wording and clipboard copies for links that were not opened, and wraps a
 * synchronous opener as a coroutine. A link that failed to open is shown and copied fully encoded,
 * while a refused one stays the string it came as.
 */
#include "common/linkopener.h"

#include <QClipboard>
#include <QGuiApplication>

LinkOpener immediateOpener(std::function<bool(const QUrl&)> open)
{
    // An empty function answers false, as if the browser had not taken the link.
    return [open = std::move(open)](QUrl url) -> QCoro::Task<bool> { co_return open && open(url); };
}

namespace LinkNotOpened {

QString message()
{
    return QStringLiteral("Quillmere couldn’t open your browser.");
}

QString detail(const QUrl& link)
{
    return QStringLiteral("Copy the link and open it in your browser: ") + link.toString(QUrl::FullyEncoded);
}

QString copyTitle()
{
    return QStringLiteral("Copy link");
}

void copy(const QUrl& link)
{
    QGuiApplication::clipboard()->setText(link.toString(QUrl::FullyEncoded));
}

} // namespace LinkNotOpened

namespace LinkRefused {

QString message()
{
    return QStringLiteral("Quillmere won’t open this download link.");
}

QString detail(const QString& link)
{
    return QStringLiteral("It is not a secure (https) link on the Quillmere site, so it was not opened. "
                          "Copy it only if you trust it: ") + link;
}

void copy(const QString& link)
{
    QGuiApplication::clipboard()->setText(link);
}

} // namespace LinkRefused
