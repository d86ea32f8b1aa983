/*
 * Both parts are trimmed before they are judged, so a part of spaces alone counts as blank.
 */
#include "sentences.h"

namespace {

bool endsSentence(const QString& text)
{
    static const QString closers = QStringLiteral(".!?…:;");
    return !text.isEmpty() && closers.contains(text.back());
}

} // namespace

QString joinSentences(const QString& first, const QString& second)
{
    const QString head = first.trimmed();
    const QString tail = second.trimmed();
    if (tail.isEmpty())
        return head;
    if (head.isEmpty())
        return tail;
    // "Busy" and "Wait" give "Busy. Wait"; "Busy!" gives "Busy! Wait".
    return endsSentence(head) ? head + u' ' + tail : head + QStringLiteral(". ") + tail;
}
