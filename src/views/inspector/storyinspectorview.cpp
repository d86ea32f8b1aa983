/*
 * Builds the inspector column once, in the constructor, and then feeds it new stories. setStory()
 * is the path for data: it stores the story, remakes the picker if the list of panes changed,
 * remakes the stateless rows, and passes the story on to the memory view and to storyChanged
 * listeners. The dialog setters share one pattern: a pointer names the open dialog, and its
 * finished handler clears state only while that pointer still names it, so a replaced dialog
 * cannot wipe its successor. Removing a companion ends in a coroutine that does not need the
 * inspector to stay alive.
 */
#include "inspector/storyinspectorview.h"

#include "choicegroup.h"
#include "retire.h"
#include "spacing.h"
#include "surfacefill.h"
#include "cast/casteditorview.h"
#include "cast/castpane.h"
#include "clock.h"
#include "common/plainmessagebox.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "inklabel.h"
#include "inspector/inspectorrows.h"
#include "inspector/storymemoryview.h"
#include "inspector/storynoteseditor.h"
#include "kit.h"
#include "media/visualbibleview.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "sheets/sheet.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "theme.h"
#include "tint.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One segment of the pane picker.
class PaneSegment : public QAbstractButton
{
public:
    PaneSegment(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        // Reached by Tab but not by a click, so picking a pane with the mouse leaves the keyboard
        // focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setFont(Fonts::ui(TypeScale::note, Fonts::Weight::medium));
        setCursor(Qt::PointingHandCursor);
        // Colours are resolved while painting, so a theme change needs no more than a repaint.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        // Leaves 12 pixels on each side of the text and 5 above and below: a label 48 wide in a
        // font 15 high asks for 72 by 25.
        return {fontMetrics().horizontalAdvance(text()) + 24, fontMetrics().height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            // Inset by one pixel on each side, which leaves room for the outline: a segment of 72
            // by 25 paints a chip of 70 by 23.
            const QRectF chip = QRectF(rect()).adjusted(1, 1, -1, -1);
            Kit::fillRounded(p, chip, 6, Ink::raised.resolve());
            Kit::strokeRounded(p, chip, 6, Ink::hairlineLit.resolve());
        }
        p.setPen((isChecked() ? Ink::prose : Ink::muted).resolve());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The picker's trough.
class PaneTrough : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Kit::fillRounded(p, QRectF(rect()), 8, Ink::sunken.resolve());
        Kit::strokeRounded(p, QRectF(rect()), 8, Ink::hairline.resolve());
    }
};

// Gives `widget` a column without margins. rebuildRows() casts the layouts of the notes block, the
// history and the threads pane back to QVBoxLayout without a check, so those three must keep the
// column made here.
QVBoxLayout* stack(QWidget* widget, int spacing = 14)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Empties `layout` down through nested layouts but keeps the layout itself for refilling. A layout
// item does not own its widget, so the widget goes to discard() and the item is deleted
// separately; for a nested layout the item is the layout itself, which is why it is emptied before
// the delete. Spacers have neither and are just deleted.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            discard(widget);
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

// The visual bible sheet's content: the bible of `character`, whose "Done" closes the sheet.
QWidget* bibleSheetContent(StoryStore& store, const Domain::Character& character, QDialog* sheet)
{
    auto* bible = new VisualBibleView(store, character, sheet);
    bible->doneButton()->setObjectName(sheet->objectName() + QStringLiteral(".done"));
    // done() emits finished, and the handler in setVisualBibleFor() then clears the field and
    // schedules the sheet's deletion. The sheet is the connection's context, so the lambda cannot
    // run after the sheet is gone.
    QObject::connect(bible, &VisualBibleView::doneRequested, sheet, [sheet] { sheet->done(QDialog::Accepted); });
    return bible;
}

} // namespace

// m_story is still default-constructed here, so the first picker and rows are those of an empty
// story until setStory() is called. A `clock` that is passed in is kept by reference and has to
// outlive the inspector.
StoryInspectorView::StoryInspectorView(StoryStore& store, Placement placement, QWidget* parent,
                                       Clock* clock)
    : QWidget(parent), m_store(store), m_placement(placement),
      m_clock(clock ? *clock : Clock::system()),
      m_factories{.castEditor = CastEditorView::sheetFactory(), .visualBible = bibleSheetContent}
{
    setObjectName(QStringLiteral("inspector"));
    setWindowTitle(Inspector::surfaceName);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    auto* surface = new SurfaceFill(this);
    whole->addWidget(surface);
    auto* column = stack(surface, 0);

    auto* pickerBand = new QWidget(surface);
    auto* pickerRow = new QHBoxLayout(pickerBand);
    pickerRow->setContentsMargins(14, 10, 14, 10);
    m_picker = new PaneTrough(pickerBand);
    m_picker->setObjectName(QStringLiteral("inspector.pane"));
    m_pickerRow = new QHBoxLayout(m_picker);
    m_pickerRow->setContentsMargins(2, 2, 2, 2);
    m_pickerRow->setSpacing(Spacing::hair);
    m_segments = new QButtonGroup(this);
    // Checking one segment unchecks the others, which showActivePane() relies on.
    m_segments->setExclusive(true);
    pickerRow->addWidget(m_picker, 1);
    column->addWidget(pickerBand);
    column->addWidget(new Rule(0, surface));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inspector.columnContent"));
    auto* panes = new QVBoxLayout(content);
    panes->setContentsMargins(14, 14, 14, 14);
    panes->setSpacing(0);
    m_memoryPane = new QWidget(content);
    m_memoryPane->setObjectName(QStringLiteral("inspector.memoryPane"));
    auto* memory = stack(m_memoryPane);
    m_notesBlock = new QWidget(m_memoryPane);
    m_notesBlock->setObjectName(QStringLiteral("inspector.notes"));
    stack(m_notesBlock, 8);
    memory->addWidget(m_notesBlock);
    memory->addWidget(new Rule(0, m_memoryPane));
    // Stands directly in the memory pane, outside the three containers that rebuildRows() empties,
    // so a new story does not throw away the memory it has read or its open editor.
    m_memoryView = new StoryMemoryView(m_store, m_story, m_memoryPane);
    memory->addWidget(m_memoryView);
    m_history = new QWidget(m_memoryPane);
    m_history->setObjectName(QStringLiteral("inspector.history"));
    stack(m_history);
    memory->addWidget(m_history);
    panes->addWidget(m_memoryPane);
    m_castPane = new QWidget(content);
    m_castPane->setObjectName(QStringLiteral("inspector.castPane"));
    // CastPane receives the inspector half built: column() is still null and panes() still empty
    // at this point, so its constructor cannot depend on either.
    stack(m_castPane)->addWidget(new CastPane(*this, m_store, m_castPane));
    panes->addWidget(m_castPane);
    m_threadsPane = new QWidget(content);
    m_threadsPane->setObjectName(QStringLiteral("inspector.threadsPane"));
    stack(m_threadsPane);
    panes->addWidget(m_threadsPane);
    // Takes up the height left over, so a short pane stays at the top instead of being spread over
    // the column.
    panes->addStretch(1);
    m_scroll = new ScrollPane(content, m_clock, surface);
    m_scroll->setObjectName(QStringLiteral("inspector.column"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Neither the pane nor its viewport fills: the surface shows through. No
    // style sheet says so, which would restyle every row below on each build.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(&m_store, &StoryStore::busyChanged, this, &StoryInspectorView::refreshNotesButton);
    // The order matters: the picker makes one segment for each entry of m_panes, and
    // showActivePane() can only check segments that already exist.
    m_panes = Inspector::panes(m_story);
    rebuildPicker();
    rebuildRows();
    showActivePane();
}

// The finished handlers use this object's fields, but Qt deletes child widgets in the QWidget
// destructor, after those fields have been destroyed. Cutting the connections first keeps a late
// signal from reaching them.
StoryInspectorView::~StoryInspectorView()
{
    // Sheets close with the inspector; nothing of theirs outlives it.
    for (QDialog* sheet : {static_cast<QDialog*>(m_notesSheet.data()), m_castSheet.data(),
                           m_visualBibleSheet.data(), static_cast<QDialog*>(m_removalBox.data())})
        if (sheet)
            sheet->disconnect(this);
}

// Takes a newer story, or another one. Every step reads m_story, so it is replaced first, and
// storyChanged comes last so that listeners find the rows and the visible pane already up to date.
void StoryInspectorView::setStory(const Domain::Story& story)
{
    m_story = story;
    const QList<Pane> next = Inspector::panes(m_story);
    // With an unchanged list the segments stay the same objects, so one that has the keyboard
    // focus keeps it across story updates.
    if (next != m_panes) {
        m_panes = next;
        // If Threads was chosen and the new story has none, the choice itself moves to Memory, so
        // threads that come back later do not pull the reader over to them.
        if (!m_panes.contains(m_pane)) {
            m_pane = Pane::memory;
            emit paneChanged();
        }
        rebuildPicker();
    }
    rebuildRows();
    m_memoryView->setStory(m_story);
    // An open confirmation stays open with the same position, and the name is looked up again in
    // the new story, so the question names whoever stands at that position now.
    if (m_removalBox)
        m_removalBox->setText(QStringLiteral("Remove ") +
                              Inspector::removingName(m_story, m_removingCompanion) +
                              QStringLiteral(" from the cast?"));
    showActivePane();
    emit storyChanged();
}

// The pane to show, which can differ from m_pane: setPane() accepts a pane that the story does not
// offer, and Memory stands in for it.
StoryInspectorView::Pane StoryInspectorView::activePane() const
{
    return m_panes.contains(m_pane) ? m_pane : Pane::memory;
}

void StoryInspectorView::setPane(Pane pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    showActivePane();
    emit paneChanged();
}

// Replaces all segments but checks none of them; the caller has to run showActivePane()
// afterwards.
void StoryInspectorView::rebuildPicker()
{
    // buttons() returns a copy of the list, so taking buttons out of the group does not disturb
    // the loop.
    for (QAbstractButton* button : m_segments->buttons()) {
        m_segments->removeButton(button);
        discard(button);
    }
    for (Pane pane : std::as_const(m_panes)) {
        auto* segment = new PaneSegment(Inspector::label(pane), m_picker);
        segment->setObjectName(QStringLiteral("inspector.pane.") + Inspector::rawValue(pane));
        m_segments->addButton(segment);
        // The segments are one radio group: one Tab stop, arrows between them.
        ChoiceGroup::within(m_picker, {.pick = ChoiceGroup::Pick::one})->add(segment);
        m_pickerRow->addWidget(segment, 1);
        // Listens to clicked and not to toggled: showActivePane() checks segments in code, which
        // emits toggled but never clicked, so it does not lead back into setPane().
        connect(segment, &QAbstractButton::clicked, this, [this, pane] { setPane(pane); });
    }
    m_picker->setAccessibleName(Inspector::spokenName(m_panes));
}

void StoryInspectorView::showActivePane()
{
    const Pane active = activePane();
    // An exclusive group ignores the unchecking of its checked button. Going from Memory to Cast,
    // the false for Memory has no effect, and it is the true for Cast that unchecks it.
    for (QAbstractButton* button : m_segments->buttons())
        button->setChecked(button->objectName() ==
                           QStringLiteral("inspector.pane.") + Inspector::rawValue(active));
    m_memoryPane->setVisible(active == Pane::memory);
    m_castPane->setVisible(active == Pane::cast);
    m_threadsPane->setVisible(active == Pane::threads);
}

// Remakes the notes block, the older records and the threads from m_story. All three are emptied
// and refilled on each call, so nothing typed, selected or in progress may live in them.
void StoryInspectorView::rebuildRows()
{
    // The notes block.
    QLayout* notes = m_notesBlock->layout();
    clear(notes);
    // The old button has just been discarded, and refreshNotesButton() must not reach it through
    // this pointer.
    m_notesButton = nullptr;
    auto* notesColumn = static_cast<QVBoxLayout*>(notes);
    // Notes of nothing but spaces or line breaks count as none: "  \n" trims to an empty text,
    // which gives "Write them" and the empty state.
    const QString trimmed = m_story.seed.direction.trimmed();
    auto* header = new QWidget(m_notesBlock);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new SectionLabel(QStringLiteral("Story notes"), Tint::heading, header));
    headerRow->addStretch(1);
    m_notesButton = EmberButton::quiet(
        trimmed.isEmpty() ? QStringLiteral("Write them") : QStringLiteral("Edit"), header);
    m_notesButton->setObjectName(QStringLiteral("inspector.notes.edit"));
    connect(m_notesButton, &QAbstractButton::clicked, this, [this] { setEditingNotes(true); });
    headerRow->addWidget(m_notesButton);
    notesColumn->addWidget(header);
    auto* line = new InkLabel(QStringLiteral("The writer reads these notes before every passage."),
                              Fonts::ui(TypeScale::note), Ink::muted, m_notesBlock);
    line->setWordWrap(true);
    notesColumn->addWidget(line);
    if (trimmed.isEmpty()) {
        auto* none = new EmptyState(
            {.title = QStringLiteral("No notes yet."), .identifier = QStringLiteral("notes.empty")}, m_notesBlock);
        notesColumn->addWidget(none);
    } else {
        auto* text = new ProseView(TypeScale::emphasis, Ink::prose, m_notesBlock);
        text->setObjectName(QStringLiteral("notes.text"));
        Prose::fill(text->document(), Prose::attributed(trimmed));
        notesColumn->addWidget(text);
    }
    // A new button starts out enabled, so a settings change already under way has to be applied to
    // it again.
    refreshNotesButton();

    // The older records.
    auto* history = static_cast<QVBoxLayout*>(m_history->layout());
    clear(history);
    const bool older = Inspector::hasStructuredHistory(m_story);
    if (older) {
        // The rule belongs to the history widget, so it disappears together with the records.
        history->addWidget(new Rule(0, m_history));
        InspectorRows::addStructuredHistory(history, m_story, m_clock.now());
    }
    // A hidden widget also drops out of its layout, so a story without older records leaves no
    // 14-pixel gap under the memory.
    m_history->setVisible(older);

    // The threads.
    auto* threads = static_cast<QVBoxLayout*>(m_threadsPane->layout());
    clear(threads);
    InspectorRows::addThreads(threads, m_story);

    // Rows added to a pane already on screen would only show on the next turn of the event loop.
    for (QWidget* container : {m_notesBlock, m_history, m_threadsPane})
        for (QWidget* row : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            row->show();
}

// Runs on each busyChanged of the store and after each rebuild of the rows, so the button cannot
// be pressed while the store is busy with settings.
void StoryInspectorView::refreshNotesButton()
{
    if (m_notesButton)
        m_notesButton->setEnabled(!m_store.isBusy(StoryStore::Busy::settings));
}

Sheet* StoryInspectorView::makeSheet(const QString& identifier, const QString& title, QSize ideal)
{
    return new Sheet({.identifier = identifier,
                      .title = title,
                      .frame = sheetFrame(ideal, QSize(380, 320), std::nullopt)},
                     this);
}

// Has no field of its own: the open sheet is the state, and editingNotes() just asks whether there
// is one. Asking for the editor while it is open changes nothing, so text being typed is kept.
void StoryInspectorView::setEditingNotes(bool editing)
{
    if (!editing) {
        if (m_notesSheet)
            m_notesSheet->done(QDialog::Rejected);
        return;
    }
    if (m_notesSheet)
        return;
    // The editor gets the notes as stored, not the trimmed text of the block, and gets them once:
    // a later setStory() does not reach the open sheet.
    auto* sheet = new StoryNotesEditorView(m_store, m_story.id, m_story.seed.direction, this);
    applySheetFrame(sheet, sheetFrame(QSize(520, 460), QSize(380, 320), std::nullopt));
    m_notesSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_notesSheet == sheet)
            m_notesSheet = nullptr;
        // The sheet is still emitting finished here, so it may only be deleted once control is
        // back in the event loop.
        sheet->deleteLater();
    });
    sheet->open();
}

// Opens the cast editor for `editing`, or closes it for none. The same id while its sheet is open
// leaves the sheet as it is; another id closes it and opens a fresh one.
void StoryInspectorView::setCastEditing(std::optional<CastEditing> editing)
{
    if (m_castSheet && editing && m_castEditing && m_castEditing->id() == editing->id())
        return;
    if (m_castSheet) {
        QDialog* old = m_castSheet;
        // Cleared before done(), which emits finished at once: the old sheet's handler then sees
        // that it is no longer the current one and only schedules its deletion.
        m_castSheet = nullptr;
        old->done(QDialog::Rejected);
    }
    m_castEditing = std::move(editing);
    if (!m_castEditing)
        return;
    Sheet* sheet =
        makeSheet(QStringLiteral("sheet.cast"), m_castEditing->dossier.name, QSize(540, 560));
    auto* column = new QVBoxLayout(sheet->body());
    column->setContentsMargins(0, 0, 0, 0);
    // Without a factory the sheet still opens, with an empty body.
    if (m_factories.castEditor)
        column->addWidget(m_factories.castEditor(m_store, *m_castEditing, sheet));
    m_castSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_castSheet == sheet) {
            m_castSheet = nullptr;
            m_castEditing.reset();
        }
        sheet->deleteLater();
    });
    sheet->open();
}

// Works like setCastEditing(), with the character's id as the test. A newer copy of the same
// character is ignored while the sheet is open, and m_visualBibleFor keeps the copy it was opened
// with.
void StoryInspectorView::setVisualBibleFor(std::optional<Domain::Character> character)
{
    if (m_visualBibleSheet && character && m_visualBibleFor &&
        m_visualBibleFor->id == character->id)
        return;
    if (m_visualBibleSheet) {
        QDialog* old = m_visualBibleSheet;
        m_visualBibleSheet = nullptr;
        old->done(QDialog::Rejected);
    }
    m_visualBibleFor = std::move(character);
    if (!m_visualBibleFor)
        return;
    Sheet* sheet = makeSheet(QStringLiteral("sheet.visualBible"), QStringLiteral("Visual bible"),
                             QSize(580, 560));
    auto* column = new QVBoxLayout(sheet->body());
    column->setContentsMargins(0, 0, 0, 0);
    if (m_factories.visualBible)
        column->addWidget(m_factories.visualBible(m_store, *m_visualBibleFor, sheet));
    m_visualBibleSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_visualBibleSheet == sheet) {
            m_visualBibleSheet = nullptr;
            m_visualBibleFor.reset();
        }
        sheet->deleteLater();
    });
    sheet->open();
}

// Unlike the two sheet setters this has no shortcut for the same value: each call closes the box
// that is open, and a position brings up a new one.
void StoryInspectorView::setRemovingCompanion(std::optional<int> position)
{
    if (m_removalBox) {
        QMessageBox* old = m_removalBox;
        m_removalBox = nullptr;
        old->done(QMessageBox::Cancel);
    }
    m_removingCompanion = position;
    // Tests whether there is a position, not its value: position 0 is a companion too and goes on
    // to open the box.
    if (!position)
        return;
    auto* box =
        plainMessageBox(QMessageBox::Warning,
                        QStringLiteral("Remove ") + Inspector::removingName(m_story, position) +
                            QStringLiteral(" from the cast?"),
                        QStringLiteral("Earlier passages won't change."), this);
    box->setObjectName(QStringLiteral("cast.remove"));
    box->setWindowTitle(QStringLiteral("Remove from the cast"));
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("cast.remove.confirm"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("cast.remove.keep"));
    // Return and Escape both land on Keep, so removing takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    m_removalBox = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, box, remove](QAbstractButton* clicked) {
        if (clicked != remove || m_removalBox != box || !m_removingCompanion)
            return;
        // Position and revision are copied before the state is cleared. With m_removalBox already
        // null, the finished handler that done() sets off only schedules the deletion of the box.
        const int at = *m_removingCompanion;
        const qint64 revision = m_story.revision;
        m_removingCompanion.reset();
        m_removalBox = nullptr;
        box->done(QMessageBox::Cancel);
        removeCompanion(QPointer<StoryStore>(&m_store), revision, at);
    });
    // Covers the other ways out, such as Keep and Escape, where the field still has to go back to
    // none.
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_removalBox == box) {
            m_removalBox = nullptr;
            m_removingCompanion.reset();
        }
        box->deleteLater();
    });
    box->open();
}

// Static, with its arguments copied into the coroutine's frame, so the request can finish after
// the inspector is gone. The store is checked once, before the request is built.
QCoro::Task<> StoryInspectorView::removeCompanion(QPointer<StoryStore> store, qint64 revision,
                                                  int position)
{
    if (!store)
        co_return;
    HostAPI::UpdateCastRequest request;
    request.expectedRevision = revision;
    request.target = HostAPI::UpdateCastRequest::Target::companion;
    request.index = position;
    request.remove = true;
    co_await store->updateCast(std::move(request));
}
