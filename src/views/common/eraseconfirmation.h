#pragma once

// The question asked before the newest passage of the open story is erased.
// It shows while the store's `isConfirmingErase` is true and clears the flag
// however it closes; "Erase it" starts the erase (hidden at once, undoable
// for a few seconds), "Keep it" and Escape only close it. The root window and
// the reading screen share it.

#include "story.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <optional>

class QWidget;
class StoryStore;

// "Erase passage 7?" for a newest loaded passage numbered 7; "Erase the last
// passage?" without an open story or a loaded passage.
QString eraseTitle(const std::optional<Domain::Story>& story);

// Opens (window-modal, with open()) the question titled `title`: "Erase it"
// runs `erase`, "Keep it" and Escape only close it.
QMessageBox* openEraseQuestion(const QString& title, QWidget* host, std::function<void()> erase);

class EraseConfirmation final : public QObject {
    Q_OBJECT
public:
    EraseConfirmation(StoryStore& store, QWidget* host);

    // The open question, or null.
    QMessageBox* box() const { return m_box; }

private:
    void follow();
    void present();

    StoryStore& m_store;
    QPointer<QWidget> m_host;
    QPointer<QMessageBox> m_box;
};
