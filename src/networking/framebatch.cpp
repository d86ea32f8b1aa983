/*
 * Both lists are read through one cursor, m_at, which works because each factory fills just one
 * list and leaves the other empty.
 */
#include "framebatch.h"

#include "storyclienterror.h"
#include "wirecodec.h"

FrameBatch FrameBatch::ofLines(QList<QByteArray> lines)
{
    FrameBatch batch;
    batch.m_lines = std::move(lines);
    return batch;
}

FrameBatch FrameBatch::ofFrames(QList<HostAPI::StreamEvent> frames)
{
    FrameBatch batch;
    batch.m_frames = std::move(frames);
    return batch;
}

std::optional<HostAPI::StreamEvent> FrameBatch::next()
{
    if (m_at < m_frames.size())
        return std::move(m_frames[m_at++]);
    while (m_at < m_lines.size()) {
        // Each line is let go once read: the batch holds no more than it must.
        const QByteArray line = std::exchange(m_lines[m_at++], QByteArray());
        if (line.isEmpty())
            continue;
        try {
            return JsonDecoder::quorlin().decode<HostAPI::StreamEvent>(line);
        } catch (const wire::DecodeError& e) {
            // The emptied list leaves m_at past its end, so a call after the throw returns none
            // instead of reading the lines behind the bad one.
            m_lines.clear();
            throw StoryClientError::unreadable(e.message());
        }
    }
    return std::nullopt;
}
