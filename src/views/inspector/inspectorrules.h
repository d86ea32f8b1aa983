#pragma once

// What the inspector's panes show, worked out from the story alone: which
// panes are offered and how they are named aloud, where a record came from,
// the marks of a fact, the secondary lines of places, things and deadlines,
// the titles of the reader's corrections and the grouping of threads.

#include "story.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace Inspector {

enum class Pane { memory, cast, threads };

QString rawValue(Pane pane);
std::optional<Pane> pane(const QString& raw); // exact raw values only
QString label(Pane pane);
// The navigation title, whatever the pane.
inline const QString surfaceName = QStringLiteral("Memory");

// Memory and cast always; threads while the story memory holds any.
QList<Pane> panes(const Domain::Story& story);
// The labels as a list in the locale's words ("Memory, Cast, and Threads").
QString spokenName(const QList<Pane>& panes, const QLocale& locale = QLocale());

// The companion's trimmed name, or "this companion".
QString removingName(const Domain::Story& story, std::optional<int> position);

// "set at the start", "from passage 12", or "" when no held turn matches.
QString provenance(const Domain::Story& story, const QString& sourceTurnID);
// The kind then the tags, empty ones dropped, repeats (ignoring case) dropped.
QStringList factMarks(const Domain::Fact& fact);
// The non-empty texts joined by " · ".
QString joinedDetails(const QStringList& parts);
// A place's or thing's state and provenance.
QString footnote(const QString& state, const QString& provenance);
// The note, or "1 change" / "n changes".
QString overrideTitle(const Domain::ContinuityOverride& correction);
// Whether the older records block is shown (characters and threads do not count).
bool hasStructuredHistory(const Domain::Story& story);
// Remaining, due and status of a deadline.
QString deadlineSubtitle(const Domain::Deadline& deadline);
// The level read aloud: 0 to 5.
int clampedUrgency(qint64 level);
// The open threads then the closed ones, each in stored order.
struct ThreadGroups {
    QList<Domain::StoryThread> open;
    QList<Domain::StoryThread> closed;
};
ThreadGroups threadGroups(const QList<Domain::StoryThread>& threads);

} // namespace Inspector
