#pragma once

// The editable copy of one saved item: made for a new item, from a passage,
// or from an item the host keeps. Compared by value; its own id (a fresh
// UUID) identifies the editor it is shown in.

#include "readerstate.h"
#include "turn.h"

#include <QString>
#include <optional>

struct NativeKeepDraft {
    QString id;
    std::optional<QString> savedID;
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;
    std::optional<QString> turnID;
    std::optional<QString> variantID;

    // A new item: the given text (also when empty), else the passage's selected
    // version's text; linked to the passage and its selected version id as stored.
    static NativeKeepDraft from(const std::optional<Domain::Turn>& turn,
                                const std::optional<QString>& text, const QString& kind,
                                const QString& title);
    // An edit of a kept item.
    static NativeKeepDraft of(const Domain::Keepsake& item);
    static QString newID();

    // The kinds the editor offers, in order, and how each reads.
    static QStringList kinds();
    static QString kindLabel(const QString& kind);

    friend bool operator==(const NativeKeepDraft&, const NativeKeepDraft&) = default;
};
