#pragma once

// The accent colours that tint buttons, chips, selections, sliders and the
// scrollbar: a base colour and its stronger companion, both adaptive.

#include "ink.h"

struct AccentPalette {
    AdaptiveColor base;
    AdaptiveColor lit;

    // The built-in palette: the ember tokens.
    static AccentPalette ember();
    // The palette derived from any 24-bit colour; bits above the lowest 24 are ignored.
    static AccentPalette fromHex(quint32 hex);

    // Channel arithmetic on the three 8-bit channels of a 24-bit value.
    static quint32 darkened(quint32 hex, double amount);
    static quint32 lightened(quint32 hex, double amount);

    bool operator==(const AccentPalette&) const = default;
};
