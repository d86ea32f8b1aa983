/*
 * Works out accent colours by arithmetic on the three 8-bit channels: each becomes a fraction from
 * 0 to 1, is scaled, and is packed back into its place.
 */
#include "accentpalette.h"

#include <algorithm>
#include <cmath>

namespace {

template <typename Channel>
quint32 mapChannels(quint32 hex, Channel channel)
{
    quint32 out = 0;
    for (int shift : {16, 8, 0}) {
        const double c = double((hex >> shift) & 0xFF) / 255.0;
        double v = channel(c);
        if (!(v > 0.0)) // at or below 0, and not a number
            v = 0.0;
        else if (v > 1.0)
            v = 1.0;
        // Rounds to the nearest byte: 0xE5 (229) darkened by 0.28 is 164.88, stored as 165.
        const auto byte = quint32(std::floor(v * 255.0 + 0.5));
        out |= (std::min<quint32>(byte, 255) << shift);
    }
    return out;
}

} // namespace

AccentPalette AccentPalette::ember()
{
    return {Ink::ember, Ink::emberLit};
}

AccentPalette AccentPalette::fromHex(quint32 hex)
{
    // The first shade below takes hex as it stands, without mapChannels dropping its upper bits.
    hex &= 0xFFFFFF;
    return {AdaptiveColor::stock(hex, darkened(hex, 0.28)),
            AdaptiveColor::stock(lightened(hex, 0.42), darkened(hex, 0.5))};
}

quint32 AccentPalette::darkened(quint32 hex, double amount)
{
    return mapChannels(hex, [amount](double c) { return c * (1.0 - amount); });
}

quint32 AccentPalette::lightened(quint32 hex, double amount)
{
    return mapChannels(hex, [amount](double c) { return c + (1.0 - c) * amount; });
}
