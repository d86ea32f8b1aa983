#pragma once

// How a link leaves the app for the browser (checkout, billing portal, update
// download), and what the reader is told when it did not: opening is a result,
// and a link that did not open is shown with a way to copy it.

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// Opens the link in the default browser; true when the browser took it.
using LinkOpener = std::function<QCoro::Task<bool>(QUrl)>;

// An opener from one that answers at once (tests, previews).
LinkOpener immediateOpener(std::function<bool(const QUrl&)> open);

namespace LinkNotOpened {
// "Quillmere couldn’t open your browser."
QString message();
// What to do instead, naming the link.
QString detail(const QUrl& link);
// "Copy link"
QString copyTitle();
// Puts the link on the clipboard, as text.
void copy(const QUrl& link);
} // namespace LinkNotOpened

// A download link the app will not hand to the browser (not https on the
// product site): the reader is told why, and can still copy it as it came.
namespace LinkRefused {
// "Quillmere won’t open this download link."
QString message();
// Why, ending with the link as it came.
QString detail(const QString& link);
// Puts the link on the clipboard as it came.
void copy(const QString& link);
} // namespace LinkRefused
