#pragma once

// The prose shown while a passage streams in.
//
// When a passage that was partly shown is joined again, the host sends it
// again from its first word. While that replay only repeats what the reader
// has already seen it is held back, so the text on screen neither blinks back
// to empty nor shows twice; once it goes further, or differs, it is shown.
//
// A plain value compared by its three fields, which its owner may also set
// directly (a rejoin sets `replayed` to the empty text). Each delta of a
// replay costs only its own length: what the replay has matched so far is
// remembered between deltas, and measured again only after the fields were
// set from outside.

#include <QString>

#include <optional>

class StreamingProseBuffer {
public:
    StreamingProseBuffer() = default;
    StreamingProseBuffer(QString revealed, bool isOpen = true, std::optional<QString> replayed = std::nullopt);

    // The prose the reader sees.
    QString revealed;
    // Accepts prose; false once the passage settled or failed.
    bool isOpen = true;
    // Present only while a rejoined stream replays the passage: the replay
    // received so far, not yet shown.
    std::optional<QString> replayed;

    // How many times `revealed` was replaced by a text that does not extend
    // it, so a view that showed part of it knows to draw it again from the
    // start instead of adding only what is new. Not part of the value.
    quint64 replacements = 0;

    // Adds one delta of prose under the replay rule.
    void append(const QString& delta);
    // Shows `text` instead of what is revealed (a settled passage, say),
    // counting a replacement unless it only extends what was shown.
    void replace(QString text);

    friend bool operator==(const StreamingProseBuffer& a, const StreamingProseBuffer& b)
    {
        return a.revealed == b.revealed && a.isOpen == b.isOpen && a.replayed == b.replayed;
    }

private:
    // What append() knows of the replay in progress. It holds shallow copies
    // of the two texts it measured: while it holds them, any change to either
    // field detaches that field from its copy, so comparing the data pointers
    // tells exactly whether the measures still describe the fields.
    struct ReplayMeasure {
        QString revealedSeen;
        QString replayedSeen;
        // UTF-8 lengths, as the host counts text.
        qsizetype revealedBytes = 0;
        qsizetype replayedBytes = 0;
        // Whether `replayed` is a prefix of `revealed`.
        bool isPrefix = false;
    };
    bool measureDescribesFields() const;
    void measure();

    ReplayMeasure m_measure;
    bool m_measured = false;
};
