#pragma once

#include <QList>
#include <QString>

// The cleaning rule for lists of short texts: each entry trimmed, blank
// entries dropped, an entry whose lower-cased text was already seen dropped;
// the first spelling and the order of first occurrences are kept.
QList<QString> cleaned(const QList<QString>& entries);
