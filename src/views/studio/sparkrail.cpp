/*
 * Shows the spark library's visible ideas as a column of rows under a heading with one toggle
 * button. Library signals run rebuild, which matches rows to ideas by id and ends with the
 * heading; a premise change runs only refreshMarks, as the set of rows stays the same. Presses go
 * the other way, by id, through use to the draft and through hide to the library. The library may
 * be null, which gives an empty rail, but the draft must be set.
 */
#include "studio/sparkrail.h"

#include "common/plainbutton.h"
#include "drafting/sparklibrary.h"
#include "fonts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/sparkrow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SparkRail::SparkRail(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    auto* head = new QWidget(this);
    head->setFixedHeight(22);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(Spacing::snug);
    m_heading = new SectionLabel(tr("Ideas"), Ink::muted, head);
    m_toggle = plainButton(QString(), Ink::muted,
                           Fonts::ui(TypeScale::caption, Fonts::Weight::medium), head);
    headRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    headRow->addStretch(1);
    headRow->addSpacing(Spacing::snug);
    headRow->addWidget(m_toggle, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(head);
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(Spacing::item);
    column->addLayout(m_list);

    // Asks the library for its state at the press instead of trusting the button's text. The text
    // itself changes later, when the library's signals lead through rebuild to refreshHeading.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        SparkLibrary* sparks = m_context.sparks;
        if (!sparks)
            return;
        if (sparks->isFullyHidden())
            sparks->restoreAll();
        else
            sparks->hideAll();
    });
    if (SparkLibrary* sparks = m_context.sparks) {
        connect(sparks, &SparkLibrary::personalChanged, this, &SparkRail::rebuild);
        connect(sparks, &SparkLibrary::offeredChanged, this, &SparkRail::rebuild);
        connect(sparks, &SparkLibrary::hiddenChanged, this, &SparkRail::rebuild);
    }
    connect(m_context.draft, &StoryDraft::premiseChanged, this, &SparkRail::refreshMarks);
    rebuild();
}

bool SparkRail::isInUse(const Spark& spark, const QString& premise)
{
    // Only the premise is trimmed, not the idea: " A lost ship " matches the idea "A lost ship",
    // but "a lost ship" does not.
    return premise.trimmed() == spark.premise;
}

void SparkRail::rebuild()
{
    const QList<Spark> visible = m_context.sparks ? m_context.sparks->visible() : QList<Spark>();
    const QString& premise = m_context.draft->premise();
    // Existing rows are taken out of the layout and parked by id, then added again in the
    // library's order, so a kept idea keeps its widget. removeWidget does not delete the row or
    // change its parent. Ids must be unique, since the hash holds one row for each. With rows a, b
    // and visible ideas b, c, row b is reused, c is made and a is left in spare.
    QHash<QString, SparkRow*> spare;
    for (SparkRow* row : std::as_const(m_rows)) {
        m_list->removeWidget(row);
        spare.insert(row->spark().id, row);
    }
    QList<SparkRow*> rows;
    for (const Spark& spark : visible) {
        SparkRow* row = spare.take(spark.id);
        if (row) {
            row->setSpark(spark, isInUse(spark, premise));
        } else {
            // The callbacks hold the id, not the row or the idea, so they still find the right row
            // after its text has changed.
            row = new SparkRow(spark, isInUse(spark, premise), [this, id = spark.id] { use(id); },
                               [this, id = spark.id] { hide(id); }, this);
        }
        m_list->addWidget(row);
        // Made before the studio shows, a row shows with it, laid out once at
        // its width; showing it now would lay out every card twice.
        if (isVisible())
            row->show();
        rows.append(row);
    }
    // What remains in spare belongs to ideas no longer visible. Clearing the card's name keeps a
    // lookup by name from finding a card that is about to go.
    for (SparkRow* row : std::as_const(spare)) {
        // It may be the row whose button is being pressed: it goes once the press is over.
        row->card()->setObjectName(QString());
        row->hide();
        row->deleteLater();
    }
    // Must come before refreshHeading, which decides by m_rows.
    m_rows = rows;
    refreshHeading();
}

void SparkRail::refreshMarks()
{
    const QString& premise = m_context.draft->premise();
    for (SparkRow* row : std::as_const(m_rows))
        row->setSpark(row->spark(), isInUse(row->spark(), premise));
}

void SparkRail::refreshHeading()
{
    SparkLibrary* sparks = m_context.sparks;
    // Tested before the rows, because an empty list alone cannot tell "all hidden" from "no ideas
    // at all".
    if (sparks && sparks->isFullyHidden()) {
        m_toggle->setText(tr("Show all"));
        m_toggle->show();
    } else if (!m_rows.isEmpty()) {
        m_toggle->setText(tr("Hide all"));
        m_toggle->show();
    } else {
        m_toggle->hide();
    }
}

void SparkRail::use(const QString& id)
{
    for (SparkRow* row : std::as_const(m_rows)) {
        if (row->spark().id != id)
            continue;
        // A copy, because applying it can emit premiseChanged, and refreshMarks then assigns to
        // the very spark the row's reference points at.
        const Spark spark = row->spark();
        // Releases a held premise, then saves.
        m_context.draft->apply(spark);
        m_context.changed();
        return;
    }
}

void SparkRail::hide(const QString& id)
{
    if (!m_context.sparks)
        return;
    for (SparkRow* row : std::as_const(m_rows)) {
        if (row->spark().id == id) {
            const Spark spark = row->spark();
            // This can run rebuild through the library's signals, which replaces m_rows and may
            // retire the row. Hence the copy above, and the return below, before the loop touches
            // the list again.
            m_context.sparks->hide(spark);
            return;
        }
    }
}
