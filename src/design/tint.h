#pragma once

// What each tint means. The colour tokens say what colours exist; these roles
// say which one a screen uses for a meaning, so one meaning always looks the
// same and one colour never means two things:
//
//   danger    errors and destructive actions, and nothing else (red)
//   info      hints and information: calm, never read as a problem
//   success   something finished well
//   heading   the upper-case labels over a group of controls
//   current   where the reader is now ("You are here", the open story)
//   selected  the chosen tile of a group: a wash of the accent, an outline
//             in the accent itself and the tile's filled mark, so the choice
//             shows by shape and edge as well as by colour
//   focus     the keyboard focus ring, unlike every other role
//
// Text in a role meets WCAG AA on every surface of the kit in both schemes,
// and a selected tile's edge and mark stand 3:1 from what is around them;
// the design tests hold every pair to it.

#include "ink.h"

class QWidget;

namespace Tint {

// Red for errors and destructive actions. Lighter than `Ink::blood` in the
// dark scheme, where the token is too dim to read as text on the surfaces.
inline constexpr AdaptiveColor danger = AdaptiveColor::stock(0xDC625B, 0x8A2A26);
inline constexpr AdaptiveColor info = Ink::ember;
// Green for success. Darker than `Ink::moss` in the light scheme, where the
// token is too pale to read on the raised surface.
inline constexpr AdaptiveColor success = AdaptiveColor::stock(0x7AAB88, 0x386A4F);
inline constexpr AdaptiveColor heading = Ink::muted;
inline constexpr AdaptiveColor current = Ink::ember;
// The ring around whatever has the keyboard focus: blue, so it is never taken
// for the accent of a selection, the gold of "current" or the red of danger.
inline constexpr AdaptiveColor focus = AdaptiveColor::stock(0x8AB4F8, 0x1A5FB4);

// The fill of a selected tile: the accent of `widget` (its scoped accent or
// the process accent) at a fixed wash, so every selected tile looks the same.
AdaptiveColor selectedFill(const QWidget* widget);
// The outline of a selected tile: the accent itself, drawn heavier than an
// unselected tile's hairline, so its edge reads against the ground and
// against unselected tiles.
AdaptiveColor selectedOutline(const QWidget* widget);
// The mark of a selected tile (its radio dot or check): the accent itself.
AdaptiveColor selectedMark(const QWidget* widget);
// Text on a selected tile: the accent's stronger companion, which reads on
// the selected fill where the base accent would be too pale.
AdaptiveColor selectedText(const QWidget* widget);

inline constexpr double selectedWash = 0.2;
inline constexpr double selectedOutlineWidth = 1.5;

} // namespace Tint
