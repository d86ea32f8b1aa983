/*
 * Scans each chunk for line ends and carries the unfinished tail in m_partial into the next push,
 * until finish hands over what remains.
 */
#include "linesplitter.h"

QList<QByteArray> LineSplitter::push(const QByteArray& chunk)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = chunk.size();
    if (m_afterCR && n > 0) {
        m_afterCR = false;
        if (chunk.at(0) == '\n')
            start = i = 1;
    }
    for (; i < n; ++i) {
        const char c = chunk.at(i);
        if (c != '\n' && c != '\r')
            continue;
        m_partial.append(chunk.constData() + start, i - start);
        lines.append(std::exchange(m_partial, QByteArray()));
        if (c == '\r') {
            if (i + 1 < n) {
                if (chunk.at(i + 1) == '\n')
                    ++i;
            } else {
                // The line is already out, so an LF opening the next chunk must be dropped: "a\r"
                // then "\nb" gives "a", then holds "b", with no empty line between.
                m_afterCR = true;
            }
        }
        start = i + 1;
    }
    if (start < n)
        m_partial.append(chunk.constData() + start, n - start);
    return lines;
}

std::optional<QByteArray> LineSplitter::finish()
{
    m_afterCR = false;
    if (m_partial.isEmpty())
        return std::nullopt;
    return std::exchange(m_partial, QByteArray());
}
