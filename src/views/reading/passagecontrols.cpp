/*
 * Runs the row of controls under a passage, showing only those that apply to it. A new passage
 * enters through setPassage(), which updates the stepper and the studio readout and then calls
 * refresh(); store signals call refresh() directly. refresh() first makes the buttons that are
 * newly needed, sets their state, and lets arrange() lay out the row, after which fit() chooses
 * normal or compact looks. Buttons read the stored arguments when clicked, so they follow the
 * passage without being connected again. The row also holds at most one comparison sheet and one
 * erase question, and closes both when it is destroyed.
 */
#include "passagecontrols.h"

#include "common/eraseconfirmation.h"
#include "compactfit.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "passageactions.h"
#include "spacing.h"
#include "speakbutton.h"
#include "storystore.h"
#include "theme.h"
#include "usagereadout.h"
#include "variantstepper.h"
#include "wraprow.h"
#include "tint.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <iterator>

namespace {

// Between the controls, and between the rows they wrap onto.
constexpr int rowGap = 4;

// A 1 × 16 line centred in a 32-high frame, 4 on either side.
class StepperRule : public QWidget
{
public:
    explicit StepperRule(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(9, 32);
        setAccessibleName(QString());
        // The colour is resolved in paintEvent(), so a repaint is all a theme change needs.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // 8 above, 16 of line and 8 below fill the height of 32; 4, 1 and 4 fill the width of 9.
        painter.fillRect(QRectF(4, 8, 1, 16), Ink::hairlineLit.resolve());
    }
};

// Nobody keeps the picture request: the store reports its failure.
QCoro::Task<> illustrateTurn(QPointer<StoryStore> store, QString turnID, QString style)
{
    // The guarded pointer is empty once the store is destroyed, and then nothing is asked.
    if (!store)
        co_return;
    QCoro::Task<> asked = store->illustrate(std::move(turnID), std::nullopt, std::move(style));
    co_await asked;
}

} // namespace

QString PassageControls::editName(bool isLatest)
{
    return isLatest ? QStringLiteral("Edit by hand")
                    : QStringLiteral("Edit by hand, dropping what follows");
}

QString PassageControls::notesName(bool showsNotes, int count)
{
    // No singular: one note is "Show 1 advisor notes".
    return showsNotes ? QStringLiteral("Hide advisor notes")
                      : QStringLiteral("Show %1 advisor notes").arg(count);
}

// Order matters here: the row must exist before build(), which puts buttons into its widget, and
// build() must come before setPassage(), whose refresh uses the edit and tools buttons without
// testing them.
PassageControls::PassageControls(StoryStore& store, Args args, QWidget* parent)
    : QWidget(parent), m_store(store), m_args(std::move(args))
{
    setObjectName(QStringLiteral("passage.controls"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(Spacing::tight);
    auto* controls = new QWidget(this);
    m_row = new WrapRow(rowGap, rowGap, controls);
    // Installed after m_row is set, because eventFilter() reads it for each event it is handed.
    controls->installEventFilter(this);
    line->addWidget(controls, 1, Qt::AlignVCenter);
    line->addSpacing(Spacing::item);
    // The studio readout stands at the right end, made when first shown.
    setMinimumHeight(34);
    build();
    // Only the start and the end of a passage being written change them, not
    // each of its words.
    connect(&store, &StoryStore::generationChanged, this, [this] {
        // Compares with the state the last refresh saw, so signals sent while the writing goes on
        // cost one comparison each.
        if (m_refreshedWriting != m_store.isGenerating())
            refresh();
    });
    connect(&store, &StoryStore::busyChanged, this, &PassageControls::refresh);
    connect(&store, &StoryStore::connectionChanged, this, &PassageControls::refresh);
    setPassage(m_args);
}

// The sheet belongs to the window, not to this row, so it has to be closed here. It is
// disconnected first, since closing emits finished, which would call setComparing() on an object
// being destroyed.
PassageControls::~PassageControls()
{
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
    }
    if (m_eraseQuestion)
        m_eraseQuestion->close();
}

// The button starts hidden as a child of the row's widget; arrange() adds it to the layout and
// shows it when its turn comes.
GlyphButton* PassageControls::makeButton(const QString& symbol, const QString& name, AdaptiveColor tint,
                                         const QString& identifier)
{
    auto* button = new GlyphButton(symbol, name, std::nullopt, tint, m_row->parentWidget());
    button->setObjectName(identifier);
    button->hide();
    return button;
}

void PassageControls::build()
{
    // The edit and tools controls stand under every passage. The others are
    // made as a passage first shows them: most passages never do, and every
    // row of a story that opens would otherwise make them all, hidden.
    m_edit = makeButton(QStringLiteral("pencil.line"), editName(true), Ink::muted, QStringLiteral("passage.edit"));
    // Reads the arguments at click time, so the request names the passage and version shown then.
    connect(m_edit, &GlyphButton::triggered, this, [this] {
        if (m_args.actions)
            emit m_args.actions->editRequested(PassageEdit{.variantID = m_args.variant.id,
                                                           .sequence = m_args.turn.sequence,
                                                           .quillmere = m_args.variant.quillmere});
    });
    m_tools = makeButton(QStringLiteral("bookmark"), QStringLiteral("Passage tools"), Ink::muted,
                         QStringLiteral("passage.authorship"));
    connect(m_tools, &GlyphButton::triggered, this, [this] {
        if (m_args.actions)
            emit m_args.actions->shapeRequested(m_args.turn.id);
    });
}

// Makes what is asked for and not yet there. Nothing is taken away: a button no longer needed is
// hidden by arrange() and used again later.
void PassageControls::makeShown(bool retryAndErase, bool illustrate, bool speak, bool notes)
{
    if (retryAndErase && !m_retry) {
        m_retry = makeButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Try another version"),
                             Ink::muted, QStringLiteral("passage.retry"));
        connect(m_retry, &GlyphButton::triggered, this, [this] {
            // Remembers how many versions there were before the retry, so that setPassage() can
            // tell when the new one has come.
            m_versionsAsked = m_args.turn.variants.size();
            m_store.retryLatest();
        });
        takePlace(m_retry);
        m_erase = makeButton(QStringLiteral("delete.left"), QStringLiteral("Erase"), Tint::danger,
                             QStringLiteral("passage.erase"));
        connect(m_erase, &GlyphButton::triggered, this, &PassageControls::confirmErase);
        takePlace(m_erase);
    }
    if (illustrate && !m_illustrate) {
        m_illustrate = makeButton(QStringLiteral("photo.badge.plus"), QStringLiteral("Illustrate"), Ink::muted,
                                  QStringLiteral("passage.illustrate"));
        // Takes the turn and the picture style as they are at the click, and hands them over by
        // value because the request outlives the handler.
        connect(m_illustrate, &GlyphButton::triggered, this, [this] {
            illustrateTurn(QPointer<StoryStore>(&m_store), m_args.turn.id, m_args.settings.imageStyle);
        });
        takePlace(m_illustrate);
    }
    if (speak && !m_speak) {
        m_speak = new SpeakButton(m_store, m_args.turn, m_args.variant, m_row->parentWidget());
        m_speak->hide();
        takePlace(m_speak);
    }
    if (notes && !m_notes) {
        // Made with a placeholder name and no identifier; the refresh that asked for it sets the
        // real name and count at once.
        m_notes = makeButton(QStringLiteral("text.badge.star"), notesName(false, 0), Ink::muted, QString());
        connect(m_notes, &GlyphButton::triggered, this, &PassageControls::showsNotesToggled);
        takePlace(m_notes);
    }
}

void PassageControls::takePlace(QWidget* control)
{
    // Among the row's children (the order assistive technology reads them
    // in) where it stands in the row: before the controls that follow it,
    // and every button before the version stepper.
    QWidget* const order[] = {m_retry, m_erase, m_edit, m_tools, m_illustrate, m_speak, m_notes};
    const auto at = std::find(std::begin(order), std::end(order), control);
    // Looks for the first later control that exists. A speak button made when only the notes
    // button follows goes right before the notes; a control not in the list skips the loop.
    for (auto next = at == std::end(order) ? at : at + 1; next != std::end(order); ++next) {
        if (*next) {
            control->stackUnder(*next);
            return;
        }
    }
    if (m_stepper)
        control->stackUnder(m_stepper);
}

// Takes the new arguments before anything else, as all that follows reads them. The stepper is
// settled before the finished retry is announced on it, and the refresh comes last.
void PassageControls::setPassage(Args args)
{
    m_args = std::move(args);
    // A single version leaves nothing to step through, so the stepper and its rule exist only from
    // two versions on.
    const bool steps = m_args.turn.variants.size() >= 2;
    if (steps && !m_stepper) {
        m_stepper = new VariantStepper(
            m_store, m_args.turn, m_args.variant.id,
            [this] { setComparing(PassageCompare{m_args.turn.id}); }, m_row->parentWidget());
        m_rule = new StepperRule(m_row->parentWidget());
    } else if (!steps && m_stepper) {
        // Both must leave the list before they are deleted, because arrange() still walks the old
        // list to hide what has gone.
        m_arranged.removeAll(m_stepper);
        m_arranged.removeAll(m_rule);
        delete m_stepper;
        delete m_rule;
        m_stepper = nullptr;
        m_rule = nullptr;
    } else if (m_stepper) {
        m_stepper->setPassage(m_args.turn, m_args.variant.id);
    }
    if (m_speak)
        m_speak->setPassage(m_args.turn, m_args.variant);
    // After a retry asked at 2 versions, a passage with 3 passes this test once and clears the
    // mark; updates that still have 2 leave it waiting.
    if (m_versionsAsked && m_args.turn.variants.size() > *m_versionsAsked) {
        m_versionsAsked.reset();
        if (m_stepper)
            m_stepper->tellShown();
    }
    const bool studio = m_args.settings.quality == Domain::QualityMode::studio;
    // Made at the first passage in studio quality and from then on only shown or hidden.
    if (studio && !m_studio) {
        m_studio = new QWidget(this);
        auto* readout = new QHBoxLayout(m_studio);
        readout->setContentsMargins(0, 0, 0, 0);
        readout->setSpacing(Spacing::tight);
        m_sequence = new InkLabel(QString(), Fonts::mono(10.5), Ink::faint, m_studio);
        m_sequence->setAccessibleName(QString());
        readout->addWidget(m_sequence, 0, Qt::AlignVCenter);
        // The cast holds because the constructor gave this widget a QHBoxLayout; the readout lands
        // last, at the right.
        static_cast<QHBoxLayout*>(layout())->addWidget(m_studio, 0, Qt::AlignVCenter);
    }
    if (m_studio)
        m_studio->setVisible(studio);
    if (studio) {
        m_sequence->setText(QString::number(m_args.turn.sequence));
        // Replaced when the version changes, or when the same version has new figures and so
        // another line.
        if (!m_usage || m_usageVariant != m_args.variant.id ||
            m_usage->shown() != UsageReadout::line(m_args.variant)) {
            delete m_usage;
            m_usage = new UsageReadout(m_args.variant, m_studio);
            m_usageVariant = m_args.variant.id;
            static_cast<QHBoxLayout*>(m_studio->layout())->addWidget(m_usage, 0, Qt::AlignVCenter);
        }
        // Room for the model's name in full, up to a point; it shrinks first in a narrow column.
        int natural = QFontMetrics(m_sequence->font()).horizontalAdvance(m_sequence->text()) + 4;
        for (const QLabel* label : m_usage->findChildren<QLabel*>())
            natural += QFontMetrics(label->font()).horizontalAdvance(label->text()) + 10;
        m_studio->setMinimumWidth(std::min(natural, 220));
    }
    refresh();
}

// Changes only the stored flag; refresh() turns it into the notes button's symbol, name and tint.
void PassageControls::setShowsNotes(bool shows)
{
    m_args.showsNotes = shows;
    refresh();
}

void PassageControls::refresh()
{
    const Store::Connection& connection = m_store.connection();
    // Drawing needs the setting, a ready connection, a known health report and a picture service
    // that is ready. The report is tested before it is read.
    const bool canDraw = m_args.settings.visualsEnabled && connection.isReady() && connection.health() &&
                         connection.health()->comfyReady;
    // Uses the same four conditions as arrange(), so each button that arrange() lists has been
    // made by then.
    makeShown(m_args.isLatest, canDraw, m_args.settings.voiceEnabled, !m_args.variant.advisorNotes.isEmpty());
    const bool writing = m_store.isGenerating();
    m_refreshedWriting = writing;
    // Once made, the pair is kept up to date even while hidden under a passage that is no longer
    // the latest.
    if (m_retry) {
        // Busy, the button that has the keyboard keeps it while the host
        // writes: disabled, it would hand it to the column.
        m_retry->setBusy(writing);
        m_retry->setEnabled(!writing || m_retry->hasFocus());
        m_erase->setBusy(m_store.isBusy(StoryStore::Busy::erasing));
        m_erase->setEnabled(!writing);
    }
    m_edit->setName(editName(m_args.isLatest));
    m_edit->setBusy(m_store.isBusy(StoryStore::Busy::editing));
    m_edit->setEnabled(!writing);
    m_tools->setEnabled(!writing);
    if (m_illustrate) {
        // Enabled while a picture is asked for; the busy spinner shows it runs.
        m_illustrate->setBusy(m_store.isBusy(StoryStore::Busy::illustrating));
        m_illustrate->setEnabled(!writing);
    }
    if (m_notes) {
        const int notes = int(m_args.variant.advisorNotes.size());
        m_notes->setSymbol(m_args.showsNotes ? QStringLiteral("text.badge.checkmark")
                                             : QStringLiteral("text.badge.star"));
        m_notes->setName(notesName(m_args.showsNotes, notes));
        m_notes->setTint(m_args.showsNotes ? Theme::paletteFor(this).base : Ink::muted);
    }
    arrange(canDraw);
}

// Lists the controls this passage needs, in the order they are read, and lays the row out again
// only if that list differs from the present one.
void PassageControls::arrange(bool canDraw)
{
    QList<QWidget*> shown;
    if (m_stepper)
        shown << m_stepper << m_rule;
    if (m_args.isLatest)
        shown << m_retry << m_erase;
    shown << m_edit << m_tools;
    if (canDraw)
        shown << m_illustrate;
    if (m_args.settings.voiceEnabled)
        shown << m_speak;
    if (!m_args.variant.advisorNotes.isEmpty())
        shown << m_notes;
    // Losing the latest place takes retry and erase off the list, so that change always gets past
    // this return and reaches the erase question below.
    if (shown == m_arranged)
        return;
    // The row has no insert: it is laid out afresh in order.
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    // Deleting the layout items left the widgets alive. Those not listed any more are hidden,
    // ready to be shown again.
    for (QWidget* control : std::as_const(m_arranged))
        if (!shown.contains(control))
            control->hide();
    for (QWidget* control : std::as_const(shown)) {
        m_row->addWidget(control);
        control->show();
    }
    m_arranged = shown;
    // A new set of controls may need another look at the same width, and no resize would come to
    // ask for it.
    fit(m_row->parentWidget()->width());
    // A question about a passage that is no longer the latest goes.
    if (!m_args.isLatest && m_eraseQuestion)
        m_eraseQuestion->close();
}

// Decides between the normal and the compact look for the row as a whole. The rule has no compact
// form and keeps its size.
void PassageControls::fit(int width)
{
    const auto setCompact = [this](bool compact) {
        for (QWidget* control : std::as_const(m_arranged)) {
            if (auto* button = qobject_cast<GlyphButton*>(control))
                button->setCompact(compact);
            else if (control == m_stepper)
                m_stepper->setCompact(compact);
        }
    };
    // Measured at the normal size: a row that went compact in a narrow
    // column takes the normal look back once the column widens again.
    setCompact(false);
    QList<int> natural;
    for (QWidget* control : std::as_const(m_arranged))
        natural << control->sizeHint().width();
    m_compact = CompactFit::needed(natural, rowGap, width);
    if (m_compact)
        setCompact(true);
}

bool PassageControls::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width matters: wrapping onto more lines changes the height, and that need
    // not measure the row again.
    if (watched == m_row->parentWidget() && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fit(resize->size().width());
    }
    return QWidget::eventFilter(watched, event);
}

void PassageControls::confirmErase()
{
    // One question at a time: a second click while it stands does nothing.
    if (m_eraseQuestion)
        return;
    // Copied now, because the row may be given another passage before the question is answered.
    const QString turnID = m_args.turn.id;
    m_eraseQuestion =
        openEraseQuestion(QStringLiteral("Erase passage %1?").arg(m_args.turn.sequence), window(),
                          [store = QPointer<StoryStore>(&m_store), turnID] {
                              // Only the passage the question named, while it is still the latest.
                              if (!store || !store->story() || store->story()->turns.isEmpty() ||
                                  store->story()->turns.last().id != turnID)
                                  return;
                              store->beginErase();
                          });
}

// Searches the controls in the row, so a button that was made but is hidden now is not found. Also
// null when the match is not a GlyphButton.
GlyphButton* PassageControls::control(const QString& identifier) const
{
    for (QWidget* control : m_arranged)
        if (control->objectName() == identifier)
            return qobject_cast<GlyphButton*>(control);
    return nullptr;
}

GlyphButton* PassageControls::notesButton() const
{
    // The list holds no null entries, so a button not made yet gives null just as a hidden one
    // does.
    return m_arranged.contains(m_notes) ? m_notes : nullptr;
}

SpeakButton* PassageControls::speakButton() const
{
    return m_arranged.contains(m_speak) ? m_speak : nullptr;
}

QStringList PassageControls::shownControls() const
{
    QStringList names;
    for (QWidget* control : m_arranged) {
        // The rule and the notes button have no object name of their own, so fixed words stand in
        // for them.
        if (control == m_rule)
            names << QStringLiteral("rule");
        else if (control == m_stepper)
            names << QStringLiteral("stepper");
        else if (control == m_notes)
            names << QStringLiteral("notes");
        else
            names << control->objectName();
    }
    return names;
}

bool PassageControls::showsStudioReadout() const
{
    // Asks whether it was hidden on purpose, so the answer is right even before the window is on
    // screen.
    return m_studio && !m_studio->isHidden();
}

// Opens, replaces or closes the comparison. Giving the value already held does nothing, so an open
// sheet is not opened twice.
void PassageControls::setComparing(std::optional<PassageCompare> comparing)
{
    if (comparing == m_comparing)
        return;
    m_comparing = std::move(comparing);
    if (m_sheet) {
        PassageCompareView* old = m_sheet;
        // Cleared and disconnected before closing, so that the old sheet's finished signal cannot
        // come back in here and wipe the new comparison. Deletion is deferred because this call
        // may come from that very signal.
        m_sheet = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!m_comparing)
        return;
    m_sheet = new PassageCompareView(m_store, *m_comparing, window());
    // However the sheet is closed, the row forgets the comparison, so the same turn can be
    // compared again.
    connect(m_sheet, &QDialog::finished, this, [this] { setComparing(std::nullopt); });
    // Returns at once, leaving the sheet modal to its window.
    m_sheet->open();
}
