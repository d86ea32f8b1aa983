#pragma once

#include <QString>

// Two sentences read as one text (a message and its suggestion, spoken
// together): the first gets a full stop only when it has no closing
// punctuation of its own, so "not answering right now." never reads "now..".
// A blank part is left out with its separator.
QString joinSentences(const QString& first, const QString& second);
