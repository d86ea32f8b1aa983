#pragma once

// Splits a byte stream into lines however it is chunked. A line ends at LF,
// CRLF or a lone CR; the terminator is not part of the line. Works on bytes,
// so a chunk boundary inside a multi-byte character or between CR and LF
// changes nothing. Pure: no input or output.

#include <QByteArray>
#include <QList>

#include <optional>

class LineSplitter {
public:
    // Every line completed by `chunk`, in order (empty lines included).
    QList<QByteArray> push(const QByteArray& chunk);
    // At the end of the bytes: the last line when it had no terminator.
    std::optional<QByteArray> finish();
    // The bytes of the line begun and not yet ended.
    qsizetype pendingSize() const { return m_partial.size(); }

private:
    QByteArray m_partial;
    // The previous chunk ended with CR: an LF at the start of the next one
    // belongs to that line end.
    bool m_afterCR = false;
};
