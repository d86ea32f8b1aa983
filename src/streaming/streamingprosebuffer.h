#pragma once

// The prose shown while a passage streams in.
//
// When a passage that was partly shown is joined again, the host sends it
// again from its first word. While that replay only repeats what the reader
// has already seen it is held back, so the text on screen neither blinks back
// to empty nor shows twice; once it goes further, or differs, it is shown.

#include <QString>

#include <optional>

struct StreamingProseBuffer {
    // The prose the reader sees.
    QString revealed;
    // Accepts prose; false once the passage settled or failed.
    bool isOpen = true;
    // Present only while a rejoined stream replays the passage: the replay
    // received so far, not yet shown.
    std::optional<QString> replayed;

    // Adds one delta of prose under the replay rule.
    void append(const QString& delta);

    friend bool operator==(const StreamingProseBuffer&, const StreamingProseBuffer&) = default;
};
