/*
 * Builds the picker's content once, in the constructor, from the arguments it is given: an
 * optional narrator row, one section per shelf, or a notice when there are no shelves. Rows are
 * created first and collected per grid; placeRows() then puts them into cells, and resizeEvent()
 * calls it again whenever the column count changes. The narrator's speechChanged signal refreshes
 * the audition state on rows already built. Which row is chosen is read only during construction,
 * so clicks just pass an id to the callbacks and leave the marks here as they were.
 */
#include "voices/voiceshelves.h"

#include "emptystate.h"
#include "fonts.h"
#include "inklabel.h"
#include "media/narrator.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "voices/voiceblurb.h"
#include "voices/voicerow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// The caller treats any non-empty query as searching, so a query of spaces gets the first notice.
QWidget* emptyNotice(bool searching, QWidget* parent)
{
    if (searching)
        return new EmptyState({.title = QObject::tr("No matching voices."),
                               .detail = QObject::tr("Try a name, an accent, or “menacing”."),
                               .identifier = QStringLiteral("voices.noMatch")},
                              parent);
    return new EmptyState({.title = QObject::tr("This host published no voices."),
                           .detail = QObject::tr("Nothing to cast yet."),
                           .identifier = QStringLiteral("voices.none")},
                          parent);
}
} // namespace

// n columns need 268n + 10(n - 1) = 278n - 10 points, hence the 10 added before dividing. A width
// of 546 gives 556 / 278 = 2, while 545 gives 1. Narrower than 268 the division yields 0, and qMax
// keeps one column so that placeRows() can divide by the count.
int VoiceShelves::columnCount(int width) { return qMax(1, (width + 10) / 278); }

VoiceShelves::VoiceShelves(VoiceShelvesArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("voices.shelves"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::section);
    const Narrator* narrator = m_args.narrator;
    // Without a narrator every row starts idle.
    const auto auditionOf = [narrator](const QString& id) {
        return narrator ? narrator->audition(id) : AuditionState::idle;
    };

    // The narrator option goes while any query is typed, even spaces.
    if (m_args.offersNarrator && m_args.query.isEmpty()) {
        // With no voice id of its own, this row counts as chosen exactly when no voice is cast,
        // and choosing it reports an empty string.
        m_narratorRow = new VoiceRow({.name = tr("Narrator reads them"),
                                      .chosen = m_args.chosen.isEmpty(),
                                      .onChoose = [this] {
                                          if (m_args.onChoose)
                                              m_args.onChoose(QString());
                                      }},
                                     this);
        m_narratorRow->setMaximumWidth(460);
        column->addWidget(m_narratorRow);
        m_rows.append(m_narratorRow);
    }

    for (const VoiceShelf& shelf : m_args.shelves) {
        auto* section = new QWidget(this);
        auto* stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Spacing::item);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(Spacing::item);
        heading->setContentsMargins(0, 0, 0, 2);
        // Only a shelf titled exactly "Suggested" gets the palette colour. It is read here once,
        // when the label is made.
        const bool suggested = shelf.title == QLatin1String("Suggested");
        heading->addWidget(new SectionLabel(shelf.title, suggested ? Theme::instance().palette().base : Ink::muted,
                                            section));
        auto* count = new InkLabel(QString::number(shelf.voices.size()),
                                   Fonts::mono(TypeScale::caption), Ink::faint, section);
        count->setObjectName(QStringLiteral("voices.shelfCount.") + shelf.title);
        heading->addWidget(count);
        heading->addWidget(new Rule(0, section), 1);
        stack->addLayout(heading);

        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(Spacing::row);
        grid->setVerticalSpacing(Spacing::tight);
        grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        QList<VoiceRow*> shelfRows;
        for (const Domain::SpokenVoice& voice : shelf.voices) {
            const QString id = voice.id;
            // A voice listed on two shelves gets a row on each, and both are marked chosen if it
            // is the one cast. The callbacks are looked up at the click, so a missing one makes
            // the click do nothing.
            auto* row = new VoiceRow({.name = voice.displayName(),
                                      .detail = voiceBlurb(voice),
                                      .voiceID = id,
                                      .chosen = id == m_args.chosen,
                                      .audition = auditionOf(id),
                                      .narrator = narrator,
                                      .onChoose =
                                          [this, id] {
                                              if (m_args.onChoose)
                                                  m_args.onChoose(id);
                                          },
                                      .onAudition =
                                          [this, id] {
                                              if (m_args.onAudition)
                                                  m_args.onAudition(id);
                                          }},
                                     section);
            row->setMaximumWidth(460);
            // Caps the row's own minimum at the 268 points columnCount() reckons with: 300 becomes
            // 268, 200 stays 200. A larger minimum could make the grid wider than the view.
            row->setMinimumWidth(qMin(268, row->minimumWidth()));
            shelfRows.append(row);
            m_rows.append(row);
        }
        stack->addLayout(grid);
        // The grid is still empty here; placeRows() fills it from this list.
        m_grids.append({grid, shelfRows});
        column->addWidget(section);
    }

    // This tests for shelves, not voices: a shelf with no voices still shows its heading with a
    // count of 0 and brings up no notice.
    if (m_args.shelves.isEmpty())
        column->addWidget(emptyNotice(!m_args.query.isEmpty(), this));
    column->addStretch(1);

    // followNarrator() uses the narrator without a null check, which holds because it is connected
    // only when there is one.
    if (narrator)
        connect(narrator, &Narrator::speechChanged, this, &VoiceShelves::followNarrator);
    // The count must be set before placeRows(), which divides by it and would otherwise find 0.
    // The width is the one from before any layout; resizeEvent() corrects the count once the real
    // width arrives.
    m_columns = columnCount(width());
    placeRows();
}

void VoiceShelves::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int columns = columnCount(event->size().width());
    // Most resizes leave the count as it was, and the grids then stretch by themselves without
    // moving any row.
    if (columns == m_columns)
        return;
    m_columns = columns;
    placeRows();
}

void VoiceShelves::placeRows()
{
    // Each row is taken out of its old cell before it is added again, so none is held by the grid
    // twice. Removing only detaches it from the layout; the widget lives on under its section.
    // Rows fill left to right, then down: with 2 columns, index 4 lands in grid row 2, column 0.
    for (auto& [grid, rows] : m_grids) {
        for (VoiceRow* row : rows)
            grid->removeWidget(row);
        for (int i = 0; i < rows.size(); ++i)
            grid->addWidget(rows[i], i / m_columns, i % m_columns, Qt::AlignTop);
        for (int c = 0; c < m_columns; ++c)
            grid->setColumnStretch(c, 1);
    }
}

void VoiceShelves::followNarrator()
{
    for (VoiceRow* row : std::as_const(m_rows)) {
        // The narrator row has no voice id to ask about, so it is passed over.
        if (row != m_narratorRow && row->auditionButton())
            row->setAudition(m_args.narrator->audition(row->voiceID()));
    }
}
