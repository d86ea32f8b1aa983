/*
 * Shows a list of advisor issues in a panel, one entry for each note in the order given. The
 * constructor builds the fixed frame and then passes its notes to setNotes, which compares them
 * with those shown, stores them and has rebuild replace all the entries. An entry takes its colour
 * and heading from the static tint and label functions and is not changed afterwards, so a changed
 * note means new widgets.
 */
#include "advisornotes.h"

#include "fonts.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One note, set off by a 2-point rule at its leading edge.
class NoteEntry : public QWidget {
public:
    // The left margin of 12 leaves room for the rule that paintEvent draws in the first 2 pixels.
    // Code and fix get a label only when they have text, so an empty one takes up no space.
    NoteEntry(const Domain::AdvisorIssue& note, QWidget* parent) : QWidget(parent), m_tint(AdvisorNotes::tint(note.severity))
    {
        setObjectName(QStringLiteral("advisor.note"));
        auto* lines = new QVBoxLayout(this);
        lines->setContentsMargins(12, 0, 0, 0);
        lines->setSpacing(3);
        auto* head = new QHBoxLayout;
        head->setSpacing(Spacing::item);
        head->addWidget(new SectionLabel(AdvisorNotes::label(note.severity), m_tint, this));
        if (!note.code.isEmpty()) {
            auto* code = new InkLabel(note.code, Fonts::mono(10.5), Ink::faint, this);
            code->setObjectName(QStringLiteral("advisor.code"));
            head->addWidget(code);
        }
        head->addStretch(1);
        lines->addLayout(head);
        auto* detail = new InkLabel(note.detail, Fonts::ui(12.5), Ink::proseDim, this);
        detail->setObjectName(QStringLiteral("advisor.detail"));
        detail->setWordWrap(true);
        lines->addWidget(detail);
        if (!note.fix.isEmpty()) {
            auto* fix = new InkLabel(note.fix, Fonts::ui(TypeScale::note), Ink::muted, this);
            fix->setObjectName(QStringLiteral("advisor.fix"));
            fix->setWordWrap(true);
            lines->addWidget(fix);
        }
        // The rule's colour is resolved at each paint, so a repaint is enough to follow the theme.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, 2, height()), m_tint.resolve());
    }

private:
    AdaptiveColor m_tint;
};

} // namespace

AdvisorNotes::AdvisorNotes(QList<Domain::AdvisorIssue> notes, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel(12, Ink::raised, nullptr, this);
    outer->addWidget(panel);
    panel->contentLayout()->setSpacing(Spacing::group);
    panel->contentLayout()->addWidget(new SectionLabel(QStringLiteral("Advisor"), Tint::heading, panel), 0,
                                      Qt::AlignLeft);
    m_entries = new QWidget(panel);
    auto* entries = new QVBoxLayout(m_entries);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(Spacing::group);
    panel->contentLayout()->addWidget(m_entries);
    // Comes last because setNotes uses m_entries and its layout without checking them.
    setNotes(std::move(notes));
}

// Case does not matter: "HIGH" and "high" both give the danger tint. An empty or unlisted severity
// is muted.
AdaptiveColor AdvisorNotes::tint(const QString& severity)
{
    const QString word = severity.toLower();
    if (word == QLatin1String("error") || word == QLatin1String("high") || word == QLatin1String("critical"))
        return Tint::danger;
    if (word == QLatin1String("warn") || word == QLatin1String("warning") || word == QLatin1String("medium"))
        return Ink::ember;
    return Ink::muted;
}

// The severity is shown in the case it came in, unlike in tint, where it is lowered for
// comparison.
QString AdvisorNotes::label(const QString& severity)
{
    return severity.isEmpty() ? QStringLiteral("note") : severity;
}

void AdvisorNotes::setNotes(QList<Domain::AdvisorIssue> notes)
{
    const auto same = [](const Domain::AdvisorIssue& a, const Domain::AdvisorIssue& b) {
        return a.severity == b.severity && a.code == b.code && a.detail == b.detail && a.fix == b.fix;
    };
    // With both ends given, std::equal also compares the lengths, so a list that only lost or
    // gained a note counts as different. An empty layout skips the comparison and goes on to
    // rebuild.
    if (!m_entries->layout()->isEmpty() &&
        std::equal(notes.begin(), notes.end(), m_notes.begin(), m_notes.end(), same))
        return;
    m_notes = std::move(notes);
    rebuild();
}

void AdvisorNotes::rebuild()
{
    QLayout* layout = m_entries->layout();
    // Taking an item out of the layout does not delete its widget, so both are deleted here, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const Domain::AdvisorIssue& note : std::as_const(m_notes))
        layout->addWidget(new NoteEntry(note, m_entries));
}
