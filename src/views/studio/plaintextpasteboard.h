#pragma once

// What "Paste" reads: the plain-text items on the clipboard at the moment the
// reader presses it. The application reads the system clipboard; tests hand
// in their own items.

#include <QStringList>

#include <functional>

struct PlainTextPasteboard {
    std::function<QStringList()> items;

    // The clipboard's plain text as a one-item list; empty without text.
    static PlainTextPasteboard system();
    QStringList read() const { return items ? items() : QStringList(); }
};
