/*
 * Lists the host's voices on shelves under a search field and renews that list whenever the query
 * or the catalogue changes. One pass of rebuild() asks the catalogue for the shelves that fit the
 * casting slot and the query, updates the count and the hint beside it, and swaps new content into
 * the scroll area. Picks go from the shelves to `onChoose`, samples to the store. "Done", closing
 * and hiding each stop the narrator.
 */
#include "voices/voicepickerview.h"

#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "media/narrator.h"
#include "media/voicesearch.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "voices/voiceshelves.h"
#include "sheetbar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

QString VoicePickerView::tally(const QString& query, qsizetype shown, qsizetype total)
{
    // Only a truly empty query counts voices; spaces are a search.
    if (query.isEmpty())
        return total == 1 ? tr("1 voice") : QString::number(total) + tr(" voices");
    // With nothing shown out of 38 voices this reads "0 of 38".
    return QString::number(shown) + tr(" of ") + QString::number(total);
}

VoicePickerView::VoicePickerView(VoicePickerArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("voices.picker"));
    setWindowTitle(m_args.title);

    // The sheet's title and "Done".
    auto* bar = new SheetBar({.title = m_args.title, .leading = tr("Done")}, this);
    bar->titleLabel()->setObjectName(QStringLiteral("voices.title"));
    EmberButton* doneButton = bar->leadingButton();
    doneButton->setObjectName(QStringLiteral("voices.done"));

    auto* header = new QVBoxLayout;
    header->setContentsMargins(18, 14, 18, 12);
    header->setSpacing(Spacing::item);
    m_search = new SearchField(tr("Search voices"), tr("Name, accent, age"), this);
    m_search->setObjectName(QStringLiteral("voices.search"));
    header->addWidget(m_search);
    auto* tallyRow = new QHBoxLayout;
    tallyRow->setSpacing(Spacing::item);
    m_count = new InkLabel(QString(), Fonts::ui(TypeScale::caption), Ink::muted, this);
    m_count->setObjectName(QStringLiteral("voices.count"));
    m_closest =
        new InkLabel(tr("closest matches"), Fonts::ui(TypeScale::caption), Ink::faint, this);
    m_closest->setObjectName(QStringLiteral("voices.closest"));
    // The line is given once for the sheet, so this label is set here and left out of rebuild().
    auto* sample = new InkLabel(m_args.line.isEmpty() ? tr("Same line for every voice") : tr("A line from your story"),
                                Fonts::ui(TypeScale::caption), Ink::faint, this);
    sample->setObjectName(QStringLiteral("voices.sampleLine"));
    tallyRow->addWidget(m_count);
    tallyRow->addWidget(m_closest);
    tallyRow->addStretch(1);
    tallyRow->addWidget(sample);
    header->addLayout(tallyRow);

    auto* scroll = new ScrollPane(nullptr, Clock::system(), this);
    scroll->setObjectName(QStringLiteral("voices.scroll"));
    // Shelves going on below fade into the sheet at its lower edge, never cut there.
    scroll->setLowerFade(Ink::surface);
    m_scroll = scroll;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addLayout(header);
    column->addWidget(new Rule(0, this));
    column->addWidget(m_scroll, 1);

    // The store is used unchecked from here on, also when the sheet closes or hides, so it must be
    // set and outlive the sheet.
    Narrator& narrator = m_args.store->narrator();
    connect(doneButton, &QAbstractButton::clicked, this, &VoicePickerView::done);
    connect(m_search, &SearchField::textChanged, this, &VoicePickerView::rebuild);
    connect(&narrator, &Narrator::catalogChanged, this, &VoicePickerView::rebuild);
    // Colours are resolved while painting, so a new theme needs no more than a repaint of the
    // sheet's ground.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Comes last, as it reads the search field and fills the labels and the scroll area made
    // above.
    rebuild();
}

void VoicePickerView::rebuild()
{
    const QString query = m_search->text();
    Narrator& narrator = m_args.store->narrator();
    const VoiceCatalog& catalog = narrator.catalog();
    const QList<VoiceShelf> shelves = catalog.shelves(m_args.casting, query);
    // Summed over the shelves, so the tally follows both the query and the casting slot, while the
    // total stays the whole catalogue.
    qsizetype shown = 0;
    for (const VoiceShelf& shelf : shelves)
        shown += shelf.voices.size();
    m_count->setText(tally(query, shown, catalog.voices.size()));
    m_closest->setVisible(VoiceSearch(query).isApproximate(catalog.voices));

    // The sample callback gets its own copies of these two and needs nothing of this view.
    StoryStore* store = m_args.store;
    const QString line = m_args.line;
    auto* content = new QWidget;
    auto* padding = new QVBoxLayout(content);
    padding->setContentsMargins(18, 18, 18, 18);
    // The narrator option is offered for each slot but the narrator's own.
    m_shelves = new VoiceShelves({.shelves = shelves,
                                  .chosen = m_args.chosen,
                                  .query = query,
                                  .offersNarrator = m_args.casting != VoiceCasting::narrator,
                                  .narrator = &narrator,
                                  .onChoose = m_args.onChoose,
                                  .onAudition = [store, line](QString id) { store->previewVoice(id, line); }},
                                 content);
    padding->addWidget(m_shelves);
    // The previous shelves may hold the click that changed the query: they go later.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    // QScrollArea::setWidget() deletes a widget it still holds at once, so the old content has to
    // be taken out before this call. The scroll area owns the new content from here on, and
    // m_shelves already points into it.
    m_scroll->setWidget(content);
}

void VoicePickerView::done()
{
    // Stops before `dismiss`, which may take the sheet down: nothing of the view is used after
    // that call.
    m_args.store->narrator().stop();
    if (m_args.dismiss)
        m_args.dismiss();
}

// Stopping can repeat: if `dismiss` closes the sheet, done(), this event and the hide event each
// call stop(), so stop() has to bear a call with nothing playing.
void VoicePickerView::closeEvent(QCloseEvent* event)
{
    m_args.store->narrator().stop();
    QWidget::closeEvent(event);
}

void VoicePickerView::hideEvent(QHideEvent* event)
{
    // The sheet went, however it was closed.
    m_args.store->narrator().stop();
    QWidget::hideEvent(event);
}

void VoicePickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
