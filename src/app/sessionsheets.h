#pragma once

// Closes the sheets of an ended session. Every window-modal sheet over the
// main window sends with the reader's access key; when the session ends (a
// sign-out, a refused key, another key adopted) they all close at once,
// innermost first, before the store resets anything, so each editor's
// recovery copy stays under the identity it was written for. Sheets marked
// keyless (views/common/keylesssheet.h) stay open.

#include <QObject>
#include <QPointer>

class QWidget;
class StoryStore;

class SessionSheets final : public QObject
{
    Q_OBJECT
public:
    // `content` is the main window's content; the sheets of its window close.
    SessionSheets(StoryStore& store, QWidget* content);

    // Closes every open sheet over the window of `content` that needs a key.
    static void closeKeySheets(QWidget* content);

private:
    QPointer<QWidget> m_content;
};
