#pragma once

// What the reader-power sheet is opened on (a page, optionally for one
// passage), and a path a page chose for the reader to open next.

#include "domainenums.h"

#include <QString>

#include <optional>

// The pages of the reader-power sheet, in their order.
enum class ReaderPowerScreen { shape, hearth, keepsakes, places, fork, tabletop };

QString rawValue(ReaderPowerScreen screen);
// Exactly the six raw values, case-sensitive; none for any other text.
std::optional<ReaderPowerScreen> readerPowerScreen(const QString& raw);

struct ReaderPowersTarget {
    ReaderPowerScreen screen = ReaderPowerScreen::shape;
    // The passage the powers apply to; none: the latest passage.
    std::optional<QString> turnID = {};

    // The screen's raw value, a colon, then the passage id or "tail". Two
    // targets with the same id are the same presentation.
    QString id() const;
};

struct ReaderPathChoice {
    QString storyID = {};
    // None: only the story is opened.
    std::optional<Domain::DirectorIntent> direction = {};
    QString text = {};

    friend bool operator==(const ReaderPathChoice&, const ReaderPathChoice&) = default;
};
