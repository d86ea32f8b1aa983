#pragma once

// Bytes compressed as a host or a file might send them: a gzip member
// (windowBits 31), a zlib stream (15) or raw deflate (-15).

#include <QByteArray>
#include <QtGlobal>
#include <zlib.h>

namespace testsupport {

inline QByteArray deflated(const QByteArray& bytes, int windowBits, int level = Z_BEST_COMPRESSION,
                           int memLevel = 8)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace testsupport
