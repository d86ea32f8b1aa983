#pragma once

// The frames of a passage stream that one read of its body completed, handed
// to the reader together and decoded one at a time as it takes them. A burst
// of many thousand frames then costs one step of the stream (an async
// generator resumes its reader on its own stack, one level deeper for every
// item it hands over without waiting) and one decoded frame in memory at a
// time (a frame with room for a whole story is kilobytes).
//
//     while (std::optional<HostAPI::StreamEvent> frame = batch.next())
//         consume(*frame);

#include "streamevent.h"

#include <QByteArray>
#include <QList>
#include <optional>

class FrameBatch
{
public:
    FrameBatch() = default;
    // Lines of the body, each one frame; empty lines are skipped.
    static FrameBatch ofLines(QList<QByteArray> lines);
    // Frames already decoded (a stand-in stream's).
    static FrameBatch ofFrames(QList<HostAPI::StreamEvent> frames);

    // The next frame, none once all were taken. A line that is not a frame
    // throws StoryClientError::unreadable; the frames before it were taken,
    // and nothing after it is.
    std::optional<HostAPI::StreamEvent> next();

private:
    QList<QByteArray> m_lines;
    QList<HostAPI::StreamEvent> m_frames;
    qsizetype m_at = 0;
};
