#pragma once

// Real, decodable pictures for the host to serve: small PNGs drawn as a
// diagonal wash between two colours, so a client can be shown (and tested
// with) pictures of a given size.

#include <cstdint>
#include <string>

namespace storyhost {

// A width × height RGB PNG shading from `from` to `to` (0xRRGGBB).
std::string pngPicture(int width, int height, std::uint32_t from = 0x2B3A55, std::uint32_t to = 0xD4BA92);

} // namespace storyhost
