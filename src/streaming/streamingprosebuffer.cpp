#include "streamingprosebuffer.h"

#include <QStringView>

namespace {
// Lengths are measured in UTF-8 bytes, as the host counts them.
qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// How many UTF-8 bytes `text + delta` has beyond `text`: the delta's own,
// except where a surrogate pair is split between the two.
qsizetype addedUtf8Size(const QString& text, QStringView delta)
{
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        const QStringView last = QStringView(text).last(1);
        return utf8Size(QString(last.toString()).append(delta)) - utf8Size(last);
    }
    return utf8Size(delta);
}
} // namespace

StreamingProseBuffer::StreamingProseBuffer(QString revealed, bool isOpen, std::optional<QString> replayed)
    : revealed(std::move(revealed)), isOpen(isOpen), replayed(std::move(replayed))
{
}

bool StreamingProseBuffer::measureDescribesFields() const
{
    const auto same = [](const QString& field, const QString& seen) {
        return field.constData() == seen.constData() && field.size() == seen.size();
    };
    return m_measured && replayed && same(revealed, m_measure.revealedSeen) && same(*replayed, m_measure.replayedSeen);
}

void StreamingProseBuffer::measure()
{
    m_measure.revealedSeen = revealed;
    m_measure.replayedSeen = *replayed;
    m_measure.revealedBytes = utf8Size(revealed);
    m_measure.replayedBytes = utf8Size(*replayed);
    m_measure.isPrefix = revealed.startsWith(*replayed);
    m_measured = true;
}

void StreamingProseBuffer::append(const QString& delta)
{
    if (!isOpen || delta.isEmpty())
        return;
    if (!replayed) {
        revealed += delta;
        return;
    }
    if (!measureDescribesFields())
        measure();
    // Let the replay grow in place rather than beside the measure's copy.
    m_measure.replayedSeen = QString();

    const qsizetype replayedLength = replayed->size();
    const qsizetype candidateBytes = m_measure.replayedBytes + addedUtf8Size(*replayed, delta);
    replayed->append(delta);
    if (candidateBytes <= m_measure.revealedBytes && m_measure.isPrefix
        && QStringView(revealed).sliced(replayedLength).startsWith(delta)) {
        // Still repeating what the reader has seen: keep it hidden.
        m_measure.replayedBytes = candidateBytes;
        m_measure.replayedSeen = *replayed;
        return;
    }
    // The replay caught up with what was shown and goes further, or it
    // differs from what was shown: show it instead.
    if (!replayed->startsWith(revealed))
        ++replacements;
    revealed = std::move(*replayed);
    replayed.reset();
    m_measure = {};
    m_measured = false;
}

void StreamingProseBuffer::replace(QString text)
{
    if (!text.startsWith(revealed))
        ++replacements;
    revealed = std::move(text);
}
