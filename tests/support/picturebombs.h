#pragma once

// Tiny files that announce enormous pictures, as a hostile host might serve
// them: each names 8000 × 8000 pixels, and an image reader that believed it
// would allocate hundreds of megabytes (Qt fills a cut file out to its whole
// announced size). Besides them, drawings that grow or multiply only once read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <zlib.h>

#include "deflated.h"

namespace testsupport {

inline QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// 35 bytes: a GIF whose screen and only frame are 8000 × 8000, with two bytes of pixels.
inline QByteArray gifBomb()
{
    QByteArray gif("GIF89a");
    gif += littleEndian(8000, 2) + littleEndian(8000, 2);
    gif += QByteArray("\x80\x00\x00", 3);             // a two-colour table follows
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6); // black, white
    gif += QByteArray(",", 1) + littleEndian(0, 2) + littleEndian(0, 2);
    gif += littleEndian(8000, 2) + littleEndian(8000, 2) + QByteArray("\x00", 1);
    gif += QByteArray("\x02\x02\x44\x01\x00", 5); // code size 2; one block of two bytes; end
    gif += ';';
    return gif;
}

// 118 bytes: a drawing of 8000 × 8000.
inline QByteArray svgBomb()
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='8000'>"
                      "<rect width='8000' height='8000' fill='red'/></svg>");
}

// 154 bytes: a 24-bit BMP of 8000 × 8000 with 100 bytes of pixels.
inline QByteArray bmpBomb()
{
    const quint32 pixels = 8000u * 8000u * 3u;
    QByteArray bmp("BM");
    bmp += littleEndian(54 + pixels, 4) + littleEndian(0, 4) + littleEndian(54, 4);
    bmp += littleEndian(40, 4) + littleEndian(8000, 4) + littleEndian(8000, 4);
    bmp += littleEndian(1, 2) + littleEndian(24, 2) + littleEndian(0, 4) + littleEndian(pixels, 4);
    bmp += littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 4) + littleEndian(0, 4);
    bmp += QByteArray(100, '\x40');
    return bmp;
}

// A JPEG marker segment: the marker, its length, its body.
inline QByteArray jpegSegment(char marker, const QByteArray& body)
{
    return QByteArray("\xff", 1) + marker + char((body.size() + 2) >> 8) +
           char((body.size() + 2) & 0xFF) + body;
}

// A Huffman table's counts and symbols holding one code: a DC difference of
// 0, or the end of a block.
inline QByteArray jpegOneCode()
{
    return QByteArray(1, '\x01') + QByteArray(15, '\x00') + QByteArray(1, '\x00');
}

// 203 bytes: a grey baseline JPEG of 8000 × 8000 cut after a few blocks.
inline QByteArray jpegBomb()
{
    QByteArray jpeg("\xff\xd8", 2);
    jpeg +=
        jpegSegment('\xdb', QByteArray(1, '\x00') + QByteArray(64, '\x01')); // one table of ones
    jpeg += jpegSegment('\xc0',
                        QByteArray("\x08\x1f\x40\x1f\x40\x01\x01\x11\x00", 9)); // 8000 × 8000, grey
    jpeg += jpegSegment('\xc4', QByteArray(1, '\x00') + jpegOneCode());
    jpeg += jpegSegment('\xc4', QByteArray(1, '\x10') + jpegOneCode());
    jpeg += jpegSegment('\xda', QByteArray("\x01\x01\x00\x00\x3f\x00", 6));
    jpeg += QByteArray(203 - 2 - jpeg.size(), '\x00');
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

// 192 bytes: a progressive colour JPEG of 8000 × 8000, every
// component at full resolution, cut after its first scan began. However
// small it is read, libjpeg would hold all of its coefficients (384 MB).
inline QByteArray progressiveJpegBomb()
{
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += jpegSegment('\xdb', QByteArray(1, '\x00') + QByteArray(64, '\x01'));
    jpeg += jpegSegment('\xc2', QByteArray("\x08\x1f\x40\x1f\x40\x03"
                                           "\x01\x11\x00\x02\x11\x00\x03\x11\x00",
                                           15));
    jpeg += jpegSegment('\xc4', QByteArray(1, '\x00') + jpegOneCode());
    // The first scan: the DC of all three components.
    jpeg += jpegSegment('\xda', QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 10));
    jpeg += QByteArray(64, '\x00');
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

// `bytes` as one gzip member, as a compressed drawing (.svgz) comes.
inline QByteArray gzipped(const QByteArray& bytes)
{
    return deflated(bytes, 15 + 16, Z_BEST_COMPRESSION, 9);
}

// About 400 KB: a compressed drawing (.svgz) of 64 × 64 that inflates to
// `mebibytes` MiB, nearly all of it spaces in a comment. The spaces are
// compressed one megabyte at a time, each starting afresh, so one
// compressed megabyte stands for them all.
inline QByteArray svgzBomb(int mebibytes = 400)
{
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><!--";
    const QByteArray tail = "--><rect width='64' height='64' fill='red'/></svg>";
    const QByteArray spaces(1024 * 1024, ' ');
    z_stream z{};
    // Raw deflate: the gzip header and trailer are written here.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    const auto deflated = [&z](const QByteArray& in, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int result = deflate(&z, flush);
        if ((result != Z_OK && result != Z_STREAM_END) || z.avail_in != 0 || z.avail_out == 0)
            qFatal("deflate");
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    const QByteArray opening = deflated(head, Z_FULL_FLUSH);
    const QByteArray megabyte = deflated(spaces, Z_FULL_FLUSH);
    if (deflated(spaces, Z_FULL_FLUSH) != megabyte)
        qFatal("a fresh start compressed the same megabyte differently");
    const QByteArray closing = deflated(tail, Z_FINISH);
    deflateEnd(&z);

    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
    const uLong spacesCrc = crc32(0, reinterpret_cast<const Bytef*>(spaces.constData()), uInt(spaces.size()));
    for (int i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, spacesCrc, z_off_t(spaces.size()));
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size())),
                        z_off_t(tail.size()));
    const quint64 inflated = quint64(head.size()) + quint64(mebibytes) * quint64(spaces.size()) + quint64(tail.size());

    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gzip += opening + megabyte.repeated(mebibytes) + closing;
    gzip += littleEndian(quint32(crc), 4) + littleEndian(quint32(inflated & 0xffffffffu), 4);
    return gzip;
}

// 1 KB: a drawing of 64 × 64 that draws one square ten billion times: each of
// ten groups uses the one before it ten times.
inline QByteArray useFanOutBomb()
{
    QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
                   " width='64' height='64'><defs><g id='g0'><rect width='1' height='1' fill='red'/></g>");
    for (int level = 1; level <= 10; ++level) {
        svg += "<g id='g" + QByteArray::number(level) + "'>";
        for (int use = 0; use < 10; ++use)
            svg += "<use xlink:href='#g" + QByteArray::number(level - 1) + "'/>";
        svg += "</g>";
    }
    return svg + "</defs><use xlink:href='#g10'/></svg>";
}

// An icon (type 1) or cursor (type 2) file whose one directory entry claims
// `claimed` pixels square but holds `picture` (a PNG or a bitmap) of its own size.
inline QByteArray iconHolding(const QByteArray& picture, int type = 1, int claimed = 16)
{
    QByteArray icon = littleEndian(0, 2) + littleEndian(quint32(type), 2) + littleEndian(1, 2);
    icon += char(claimed) + QByteArray(1, char(claimed)) + QByteArray(2, '\0');
    icon += littleEndian(1, 2) + littleEndian(32, 2);
    icon += littleEndian(quint32(picture.size()), 4) + littleEndian(6 + 16, 4);
    return icon + picture;
}

// 70 bytes: the start of a PNG of 8000 × 8000.
inline QByteArray pngHeaderOnly()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += QByteArray("\x00\x00\x00\x0dIHDR", 8);
    png += QByteArray("\x00\x00\x1f\x40\x00\x00\x1f\x40\x08\x06\x00\x00\x00", 13);
    return png + QByteArray(4, '\0') + QByteArray(37, '\0');
}

// Each with its name.
inline QList<std::pair<QString, QByteArray>> pictureBombs()
{
    return {{QStringLiteral("a 35-byte GIF"), gifBomb()},
            {QStringLiteral("a 118-byte SVG"), svgBomb()},
            {QStringLiteral("a 154-byte BMP"), bmpBomb()},
            {QStringLiteral("a 203-byte JPEG"), jpegBomb()}};
}

} // namespace testsupport
