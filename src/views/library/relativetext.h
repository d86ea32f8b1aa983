#pragma once

// When a story was last updated, said relative to now in words: "now",
// "2 minutes ago", "yesterday", "last week", "in 3 days". The largest whole
// unit is used; one day, week, month or year back or ahead is named
// ("yesterday", "next week"). Numbers follow the locale.

#include <QDateTime>
#include <QLocale>
#include <QString>

QString relativeText(const QDateTime& updated, const QDateTime& now, const QLocale& locale = QLocale());
