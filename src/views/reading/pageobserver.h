#pragma once

// Measures the reading column: the height of its visible area and whether the
// reader is at its foot (the end of the content at most 54 points below the
// bottom of the view). A pure function of the previous and the new reading;
// the column feeds it from its scroll bar and viewport and applies the outcome.

#include <QtGlobal>

#include <optional>

namespace PageObserver {

struct Reading {
    // Visible height, rounded to a whole point.
    qreal area = 0;
    bool atFoot = true;
    // Offset and content height only make every movement a new reading.
    qreal offset = 0;
    qreal contentHeight = 0;
    friend bool operator==(const Reading&, const Reading&) = default;
};

// The distance left to scroll within which the reader counts as at the foot.
constexpr qreal footReach = 54;

Reading reading(qreal viewportHeight, qreal offset, qreal contentHeight);

struct Outcome {
    bool measured = false;
    // New values for the screen's state; none leaves it.
    std::optional<qreal> readingArea = {};
    std::optional<bool> atFoot = {};
    bool keepFoot = false;
};

// `previous` is none before the first reading; an unchanged reading does nothing.
Outcome observe(const std::optional<Reading>& previous, const Reading& next, bool measured, bool atFoot);

} // namespace PageObserver
