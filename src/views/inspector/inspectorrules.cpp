/*
 * Works out the inspector's texts and choices as plain functions of their arguments, with no
 * widgets and no state. The row builders call them while they lay out a story, so a wording
 * changed here changes on every card that uses it. Lookups that find nothing return a fallback, an
 * empty text or no value.
 */
#include "inspector/inspectorrules.h"

#include <QSet>
#include <algorithm>

namespace Inspector {

QString rawValue(Pane pane)
{
    // There is no default case, so a compiler that checks enum switches can point out a pane added
    // without a name. The return after the switch covers every path.
    switch (pane) {
    case Pane::memory:
        return QStringLiteral("memory");
    case Pane::cast:
        return QStringLiteral("cast");
    case Pane::threads:
        break;
    }
    return QStringLiteral("threads");
}

std::optional<Pane> pane(const QString& raw)
{
    // Compares against `rawValue`, so both directions share one spelling. A new pane must also
    // join this list, or its raw value is not recognised.
    for (Pane p : {Pane::memory, Pane::cast, Pane::threads})
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString label(Pane pane)
{
    switch (pane) {
    case Pane::memory:
        return QStringLiteral("Memory");
    case Pane::cast:
        return QStringLiteral("Cast");
    case Pane::threads:
        break;
    }
    return QStringLiteral("Threads");
}

QList<Pane> panes(const Domain::Story& story)
{
    QList<Pane> list{Pane::memory, Pane::cast};
    if (!story.continuity.threads.isEmpty())
        list.append(Pane::threads);
    return list;
}

QString spokenName(const QList<Pane>& panes, const QLocale& locale)
{
    QStringList labels;
    for (Pane p : panes)
        labels.append(label(p));
    return locale.createSeparatedList(labels);
}

QString removingName(const Domain::Story& story, std::optional<int> position)
{
    const QString fallback = QStringLiteral("this companion");
    // Tested from left to right: presence first, then range, so the index below is valid.
    if (!position || *position < 0 || *position >= story.seed.companions.size())
        return fallback;
    const QString name = story.seed.companions[*position].name.trimmed();
    return name.isEmpty() ? fallback : name;
}

QString provenance(const Domain::Story& story, const QString& sourceTurnID)
{
    if (sourceTurnID.isEmpty())
        return QStringLiteral("set at the start");
    // Shows the turn's own sequence number, not its index in the list.
    for (const Domain::Turn& turn : story.turns)
        if (turn.id == sourceTurnID)
            return QStringLiteral("from passage ") + QString::number(turn.sequence);
    return QString();
}

QStringList factMarks(const Domain::Fact& fact)
{
    QStringList marks;
    QSet<QString> seen;
    auto consider = [&](const QString& entry) {
        if (entry.isEmpty())
            return;
        // Only the comparison ignores case; the first spelling is kept. Kind "Oath" with tags
        // "oath" and "secret" gives "Oath", "secret".
        const QString folded = entry.toLower();
        if (seen.contains(folded))
            return;
        seen.insert(folded);
        marks.append(entry);
    };
    consider(fact.kind);
    for (const QString& tag : fact.tags)
        consider(tag);
    return marks;
}

QString joinedDetails(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    // Dropping empty parts first avoids stray separators: "2 days", "" and "pending" give "2 days
    // · pending".
    return kept.join(QStringLiteral(" \u00B7 "));
}

QString footnote(const QString& state, const QString& provenance)
{
    return joinedDetails({state, provenance});
}

QString overrideTitle(const Domain::ContinuityOverride& correction)
{
    if (!correction.note.isEmpty())
        return correction.note;
    const qint64 n = correction.patch.changeCount();
    // Only 1 takes the singular, so zero reads "0 changes".
    return n == 1 ? QStringLiteral("1 change") : QString::number(n) + QStringLiteral(" changes");
}

bool hasStructuredHistory(const Domain::Story& story)
{
    const Domain::ContinuityState& c = story.continuity;
    // These tests match the sections `addStructuredHistory` can fill; a section added there needs
    // its test here, or a story holding only that record is reported as having none.
    return !c.facts.isEmpty() || !c.arcSummaries.isEmpty() || !c.locations.isEmpty() ||
           !c.items.isEmpty() || !story.continuityOverrides.isEmpty() ||
           (c.temporal && !c.temporal->isEmpty());
}

QString deadlineSubtitle(const Domain::Deadline& deadline)
{
    return joinedDetails({deadline.remaining, deadline.due, deadline.status});
}

int clampedUrgency(qint64 level)
{
    // Clamped while still 64 bits wide, so a huge level cannot wrap when narrowed to int.
    return int(std::clamp<qint64>(level, 0, 5));
}

ThreadGroups threadGroups(const QList<Domain::StoryThread>& threads)
{
    ThreadGroups groups;
    for (const Domain::StoryThread& thread : threads)
        (thread.open ? groups.open : groups.closed).append(thread);
    return groups;
}

} // namespace Inspector
