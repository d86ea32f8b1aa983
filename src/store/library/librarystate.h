#pragma once

// The reader's library as the store last read it: the stories' summaries,
// whether a read has landed this session, and why the last one failed; and
// whether the paths view (the reader's stories and the paths forked between
// them) is shown, with the story it focuses. The store's library files
// (library/) read it in; a session's end forgets it.

#include "storypage.h"
#include "trouble.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Store {

class LibraryState final : public QObject {
    Q_OBJECT
public:
    QList<HostAPI::StorySummary> stories;
    // A read has landed this session.
    bool loaded = false;
    std::optional<Trouble> trouble;
    // A read is asked for from the event loop and none has begun since.
    bool readAgainAsked = false;
    bool showsPaths = false;
    std::optional<QString> pathsFocusID;

signals:
    void libraryChanged();
    void libraryLoadChanged();
    void showsPathsChanged();
    void pathsFocusIDChanged();
};

} // namespace Store
