#pragma once

// The spacing scale: the named gaps between the items of a layout, in logical
// pixels. A screen whose design asks for a gap of its own (a bar's width taken
// from an inset, a gap that lines text up with a mark) keeps that number;
// every other gap is one of these steps, so like things sit alike apart.
namespace Spacing {
inline constexpr int hair = 2;     // lines of one small block
inline constexpr int tight = 4;    // a mark beside its words, stacked short lines
inline constexpr int snug = 6;     // items of a dense row, a heading over its line
inline constexpr int item = 8;     // controls of a row, lines of a column
inline constexpr int row = 10;     // rows of a list, a section's heading and body
inline constexpr int group = 12;   // groups within a section
inline constexpr int inset = 14;   // blocks of a card, a field's inset
inline constexpr int block = 16;   // cards of a list
inline constexpr int margin = 18;  // a page's margin, sections of a dense page
inline constexpr int section = 20; // sections of a page
inline constexpr int part = 24;    // parts of a page
} // namespace Spacing
