#pragma once

// The advisor's notes on a passage version: a raised panel under "Advisor"
// with one entry per note, each set off by a rule in its severity's colour.
// Entries are kept by position, so two notes of the same identity both show.
// Every text is the host's and shown as plain text.

#include "domainmodels.h"
#include "ink.h"

#include <QWidget>

class QVBoxLayout;

class AdvisorNotes : public QWidget {
    Q_OBJECT
public:
    explicit AdvisorNotes(QList<Domain::AdvisorIssue> notes, QWidget* parent = nullptr);

    // The colour of a severity: lower-cased, never trimmed.
    static AdaptiveColor tint(const QString& severity);
    // The head label's text: the severity as given, or "note".
    static QString label(const QString& severity);

    void setNotes(QList<Domain::AdvisorIssue> notes);
    const QList<Domain::AdvisorIssue>& notes() const { return m_notes; }

private:
    void rebuild();

    QList<Domain::AdvisorIssue> m_notes;
    QWidget* m_entries;
};
