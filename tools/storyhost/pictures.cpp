/*
 * Writes a PNG by hand, with zlib supplying only the compression and the checksum. pngPicture
 * fills rows of raw RGB bytes, compresses them in one go and wraps the result between a header and
 * an end chunk.
 */
#include "pictures.h"

#include <zlib.h>

#include <vector>

namespace storyhost {

namespace {

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

// The type must have four characters. The length counts the data alone, while the checksum covers
// type and data together.
void chunk(std::string& png, const char* type, const std::string& data)
{
    putBigEndian(png, std::uint32_t(data.size()));
    std::string typed(type, 4);
    typed += data;
    png += typed;
    putBigEndian(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string pngPicture(int width, int height, std::uint32_t from, std::uint32_t to)
{
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    // The largest x + y is width + height - 2, so the wash ends exactly on the second colour. A 1
    // × 1 picture would make this 0, hence the floor of 1 before dividing.
    const double span = double(width + height - 2 > 0 ? width + height - 2 : 1);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            const double t = double(x + y) / span;
            for (int shift = 16; shift >= 0; shift -= 8) {
                const double a = double((from >> shift) & 0xFF);
                const double b = double((to >> shift) & 0xFF);
                raw.push_back(char(int(a + (b - a) * t)));
            }
        }
    }
    // Holds the worst-case size at first; compress overwrites it with the real one, which IDAT
    // uses.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    chunk(png, "IEND", {});
    return png;
}

} // namespace storyhost
