#pragma once

// Presents the reader-power sheet over the root window while the root's
// target is set: a window-modal dialog, rebuilt for a target with another id
// and kept for the same one. However the sheet finishes, the target is
// cleared and then a path a page chose is opened: the story opens and the
// chosen direction is sent there, or the map of paths shows it.

#include "powers/readerpowerstarget.h"
#include "root/rootscreens.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

class QDialog;
class QWidget;
class ReaderPowersHolder;
class StoryStore;

class ReaderPowersPresentation final : public QObject
{
    Q_OBJECT
public:
    struct Args {
        StoryStore* store = nullptr;
        ReaderPowersHolder* holder = nullptr;
        // The window the sheet is modal to.
        QWidget* host = nullptr;
        // The sheet's content; none: the reader-power view.
        std::function<QWidget*(RootScreens::PowersArgs)> content = {};
        // The window's size, when measured.
        std::function<std::optional<QSize>()> available = {};
    };
    explicit ReaderPowersPresentation(Args args);

    QDialog* dialog() const { return m_dialog; }
    // Follows the holder's target: call on its change.
    void follow();
    // Opens a chosen path that waits in the holder; runs after every close.
    void openNextPath();
    // The choose-path callback handed to the pages.
    void choosePath(ReaderPathChoice choice);

private:
    void present();
    void finished(QDialog* dialog);

    StoryStore& m_store;
    QPointer<ReaderPowersHolder> m_holder;
    QPointer<QWidget> m_host;
    Args m_args;
    QPointer<QDialog> m_dialog;
    QString m_dialogID;
    // The choice a task is opening now, so a second close does not send it twice.
    std::optional<ReaderPathChoice> m_inFlight;
};
