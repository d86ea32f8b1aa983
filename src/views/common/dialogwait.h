#pragma once

// Waiting for a file dialog to close, inside a coroutine:
//
//     const QString path = co_await DialogWait::chosenFile(dialog);   // opens it
//
// What the reader chose is read inside the dialog's own `finished` signal. A
// dialog that deletes itself on close is gone by the time a resumption queued
// behind that signal runs, and a resumption queued to the dialog is dropped
// with it, which would leave the coroutine waiting for good. A dialog
// destroyed without finishing (its parent went first) gives no path. The
// coroutine goes on from the event loop, never from inside the dialog's emit.

#include <QCoroTask>
#include <QString>

class QFileDialog;

namespace DialogWait {

// Opens `dialog` (window-modal, without a nested event loop) and gives the
// first file chosen once it closes; empty when it was cancelled or destroyed.
QCoro::Task<QString> chosenFile(QFileDialog* dialog);

} // namespace DialogWait
