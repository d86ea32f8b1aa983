#pragma once

// Tiny files that announce enormous pictures, as a hostile host might serve
// them: each names 8000 × 8000 pixels, and an image reader that believed it
// would allocate hundreds of megabytes (Qt fills a cut file out to its whole
// announced size).

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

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

// Each with its name.
inline QList<std::pair<QString, QByteArray>> pictureBombs()
{
    return {{QStringLiteral("a 35-byte GIF"), gifBomb()},
            {QStringLiteral("a 118-byte SVG"), svgBomb()},
            {QStringLiteral("a 154-byte BMP"), bmpBomb()},
            {QStringLiteral("a 203-byte JPEG"), jpegBomb()}};
}

} // namespace testsupport
