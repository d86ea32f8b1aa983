/*
 * Builds the page that lists the open story's saved items as cards, and carries out what the
 * reader does with them. The store's storyChanged signal leads to refresh, which reads the story
 * again through the context and replaces the cards, so a card shows the item as it was at the last
 * refresh. Editing goes to the separate editor sheet. Pinning and removal are coroutines that send
 * a change through the store, and they share a set of item ids with a change under way. Export
 * turns the same story into plain text for the clipboard or a file.
 */
#include "powers/keepsakespage.h"
#include "emptystate.h"

#include "common/filechooser.h"
#include "inklabel.h"
#include "emberbutton.h"
#include "fonts.h"
#include "kit.h"
#include "powers/powertask.h"
#include "prose.h"
#include "proseview.h"
#include "readercontracts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "wraprow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// An item's card: a raised rounded panel.
class Card final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The colour is resolved at each paint and not stored, so a repaint is enough to pick up a new
    // value.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Kit::fillRounded(p, QRectF(rect()), 12, Ink::raised.resolve());
    }
};

} // namespace

// Joins the story title and the items with a dash on a line of its own between blank lines. A
// story "S" with one item "A", text "x" and note "n" gives S, dash, A, x, n, each apart by a blank
// line. With no story the text is just "Saved items"; with no reader part it is just the title.
QString KeepsakesPage::exportText(const std::optional<Domain::Story>& story)
{
    QStringList parts;
    parts << (story ? story->title : QStringLiteral("Saved items"));
    if (story && story->reader) {
        for (const Domain::Keepsake& item : story->reader->keepsakes) {
            QString part = item.title + QStringLiteral("\n\n") + item.text;
            // An empty note is left out whole, so it leaves no stray blank lines before the next
            // dash.
            if (!item.note.isEmpty())
                part += QStringLiteral("\n\n") + item.note;
            parts << part;
        }
    }
    return parts.join(QStringLiteral("\n\n—\n\n"));
}

// Returns the reason for a failure, or nothing when the file was written. QSaveFile writes to a
// temporary file and puts it in place on commit, so a failed export leaves a file already at
// `path` as it was.
std::optional<QString> KeepsakesPage::writeExport(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    const QByteArray bytes = text.toUtf8();
    // The count is compared in bytes, not characters: the dash between items is one character but
    // three bytes in UTF-8.
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before the writing is cancelled, so that it tells of the failed
        // write.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Until this succeeds nothing stands under `path`; errors found only while flushing or
    // renaming show up here.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// The parameter is moved into m_context first, so everything below must read the member and not
// `context`.
KeepsakesPage::KeepsakesPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    add(new AuthorHeading(QStringLiteral("Saved items"),
                          QStringLiteral("Save excerpts, details and private notes.")));
    auto* actions = new WrapRow(10, 8);
    auto* newItem = EmberButton::primary(QStringLiteral("New item"));
    newItem->setObjectName(QStringLiteral("keepsakes.new"));
    m_newItem = newItem;
    m_fromPassage = EmberButton::quiet(QStringLiteral("Save excerpt"), nullptr,
                                       QStringLiteral("keepsakes.fromPassage"));
    m_export =
        EmberButton::quiet(QStringLiteral("Export"), nullptr, QStringLiteral("keepsakes.export"));
    actions->addWidget(newItem);
    actions->addWidget(m_fromPassage);
    actions->addWidget(m_export);
    add(actions);

    m_empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 24, 0, 24);
    emptyColumn->addWidget(new EmptyState({.title = QStringLiteral("Save an excerpt or add an item to get started."),
                                           .identifier = QStringLiteral("keepsakes.empty")},
                                          m_empty));
    add(m_empty);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(22);
    add(m_cards);
    m_trouble = new TroubleLine(QStringLiteral("keepsakes.error"));
    add(m_trouble);
    column()->addStretch(1);

    auto* exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("keepsakes.exportMenu"));
    QAction* copy = exportMenu->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("keepsakes.export.copy"));
    QAction* saveAs = exportMenu->addAction(QStringLiteral("Save as text file…"));
    saveAs->setObjectName(QStringLiteral("keepsakes.export.save"));
    connect(copy, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(exportText(m_context.openStory())); });
    // The text is taken before the dialog opens, so the file holds the items as they were when the
    // reader chose to save, even if the story changes meanwhile.
    connect(saveAs, &QAction::triggered, this, [this] {
        const QString text = exportText(m_context.openStory());
        QFileDialog* dialog = fileChooser({.parent = this, .title = QStringLiteral("Save as text file"),
                                           .filter = QStringLiteral("Text (*.txt)"),
                                           .mode = QFileDialog::AcceptSave,
                                           .defaultSuffix = QStringLiteral("txt")});
        QPointer<KeepsakesPage> self(this);
        connect(dialog, &QFileDialog::fileSelected, this, [self, text](const QString& path) {
            if (const auto reason = writeExport(path, text); reason && self)
                self->m_trouble->setTrouble(QStringLiteral("The export could not be saved: ") +
                                            *reason);
        });
        // open() returns at once; the writing happens later, in the fileSelected handler, and a
        // cancelled dialog writes nothing.
        dialog->open();
    });
    connect(m_export, &QAbstractButton::clicked, this, [this, exportMenu] {
        // The button's lower left corner in screen coordinates, so the menu drops from beneath it.
        exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
    });
    connect(newItem, &QAbstractButton::clicked, this, [this] {
        edit(NativeKeepDraft{.id = NativeKeepDraft::newID(), .kind = QStringLiteral("note")});
    });
    connect(m_fromPassage, &QAbstractButton::clicked, this, [this] {
        // The turn is asked for again at the click, since the button's visibility dates from the
        // last refresh and the passage may be gone by now.
        if (const auto turn = m_context.targetTurn())
            edit(NativeKeepDraft::from(turn, std::nullopt, QStringLiteral("quote"), QString()));
    });
    if (StoryStore* store = m_context.store)
        connect(store, &StoryStore::storyChanged, this, &KeepsakesPage::refresh);
    // Comes last because refresh uses the buttons, the empty state and the card layout made above.
    refresh();
}

QList<Domain::Keepsake> KeepsakesPage::items() const
{
    const auto& story = m_context.openStory();
    return story && story->reader ? story->reader->keepsakes : QList<Domain::Keepsake>();
}

void KeepsakesPage::edit(NativeKeepDraft draft)
{
    m_editor = presentKeepsakeEditor(*m_context.store, std::move(draft), this, m_editor);
}

// Rebuilds every card in three steps whose order matters: the old cards leave the layout but stay
// alive, the new ones are added and take the focus, and only then are the old ones hidden and
// deleted.
void KeepsakesPage::refresh()
{
    const QList<Domain::Keepsake> list = items();
    m_fromPassage->setVisible(m_context.targetTurn().has_value());
    m_export->setVisible(!list.isEmpty());
    m_empty->setVisible(list.isEmpty());
    // The focus on a card's button goes to the same button of the new card,
    // or of the card now in its place (the next one after a removal), or to
    // "New item" when none is left: never to whatever follows in the window.
    QWidget* focus = QApplication::focusWidget();
    QString focusName;
    int focusAt = -1;
    QList<QWidget*> old;
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (focus && w->isAncestorOf(focus)) {
                // Read before the card is appended, so it is that card's own index: 0 for the
                // first.
                focusAt = int(old.size());
                focusName = focus->objectName();
            }
            old << w;
        }
        // Deletes only the layout's item; the card widget itself lives on in `old`.
        delete item;
    }
    QList<QWidget*> cards;
    for (const Domain::Keepsake& item : list) {
        cards << card(item);
        m_cards->addWidget(cards.last());
        // Shown now, to take the focus before the old ones go.
        if (m_cards->parentWidget() && m_cards->parentWidget()->isVisible())
            cards.last()->show();
    }
    // Stays -1 when the focus was outside the cards, and then the focus is left alone.
    if (focusAt >= 0) {
        QWidget* next = nullptr;
        for (QWidget* c : std::as_const(cards))
            if (!next && !focusName.isEmpty())
                next = c->findChild<QWidget*>(focusName);
        if (!next && !cards.isEmpty()) {
            // Keeps the name up to its last dot, so "keepsake.pin.b" gives "keepsake.pin.". If b
            // was removed from a, b, c, focusAt is 1 and the focus goes to the pin button of c.
            // Had c been removed, index 2 is clamped to 1, the card of b. A name without a dot
            // gives an empty kind, which matches nothing.
            const QString kind = focusName.left(focusName.lastIndexOf(QLatin1Char('.')) + 1);
            for (QWidget* w : cards.at(std::min(focusAt, int(cards.size()) - 1))->findChildren<QWidget*>())
                if (!next && !kind.isEmpty() && w->objectName().startsWith(kind))
                    next = w;
        }
        if (!next)
            next = m_newItem;
        next->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* w : std::as_const(old)) {
        // Hidden at once, as a card outside the layout would otherwise stay drawn until its
        // deletion. The deletion waits for the event loop, so a button whose click is still being
        // handled is not destroyed under it.
        w->hide();
        w->deleteLater();
    }
}

// Object names end in the item's id after a dot. refresh relies on that form to find the same
// button again, so a new button needs it too if it is to keep the focus.
QWidget* KeepsakesPage::card(const Domain::Keepsake& item)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("keepsake.card.") + item.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(Spacing::inset);
    // Only "quote" gets a wording of its own; another kind is passed on as stored. A pinned quote
    // reads "Excerpt · Pinned for writing".
    QString label = item.kind == QLatin1String("quote") ? QStringLiteral("Excerpt") : item.kind;
    if (item.pinned)
        label += QStringLiteral(" · Pinned for writing");
    column->addWidget(new SectionLabel(label, Ink::muted, card));
    auto* title = new InkLabel(item.title, Fonts::prose(TypeScale::display), Ink::prose, card);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* text = new ProseView(TypeScale::reading, Ink::prose, card);
    text->setObjectName(QStringLiteral("keepsake.text.") + item.id);
    Prose::fill(text->document(), Prose::attributed(item.text));
    column->addWidget(text);
    if (!item.note.isEmpty()) {
        column->addWidget(new Rule(0, card));
        auto* note = new InkLabel(item.note, Fonts::ui(TypeScale::body), Ink::muted, card);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    auto* buttons = new WrapRow(10, 8);
    auto* edit = EmberButton::quiet(QStringLiteral("Edit"), card,
                                    QStringLiteral("keepsake.edit.") + item.id);
    auto* pin = EmberButton::quiet(item.pinned ? QStringLiteral("Unpin")
                                               : QStringLiteral("Pin for writing"),
                                   card, QStringLiteral("keepsake.pin.") + item.id);
    auto* remove = EmberButton::quiet(QStringLiteral("Remove"), card,
                                      QStringLiteral("keepsake.remove.") + item.id);
    buttons->addWidget(edit);
    buttons->addWidget(pin);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    // The handlers hold a copy of the item, as the list it came from is gone once refresh returns.
    // The "this->" is needed because the local buttons `edit`, `pin` and `remove` hide the methods
    // of the same names.
    connect(edit, &QAbstractButton::clicked, this,
            [this, item] { this->edit(NativeKeepDraft::of(item)); });
    connect(pin, &QAbstractButton::clicked, this, [this, item] { this->pin(item); });
    connect(remove, &QAbstractButton::clicked, this, [this, item] { this->remove(item); });
    return card;
}

// Takes the item by value: the coroutine goes on after the click handler has returned, and a
// refresh may have deleted the card by then.
QCoro::Task<> KeepsakesPage::pin(Domain::Keepsake item)
{
    // Pin and remove check the same set, so a Remove click while this item's pin change is under
    // way is dropped, not queued. Other items are not held up.
    if (m_inFlight.contains(item.id))
        co_return;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask(itemTask(item.id), [&]() -> QCoro::Task<> {
        // Kept as a local until the wait ends, because a coroutine lambda reads its captures from
        // the closure object and not from its own frame.
        StoryStore::ReaderChange change =
            [item](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            // Sends the whole item with only the pin flipped, so an unpinned item goes out with
            // pinned true. The revision is that of the story handed to the change, not one
            // remembered by the card.
            HostAPI::KeepsakeRequest request{.revision = story.revision,
                                             .kind = item.kind,
                                             .title = item.title,
                                             .text = item.text,
                                             .note = item.note,
                                             .pinned = !item.pinned,
                                             .turnID = item.turnID,
                                             .variantID = item.variantID};
            co_return co_await client.keep(story.id, std::move(request), item.id, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
    });
    co_await std::move(running);
}

QCoro::Task<> KeepsakesPage::remove(Domain::Keepsake item)
{
    if (m_inFlight.contains(item.id))
        co_return;
    // The removal needs no more than the id, so the inner change captures that and not the whole
    // item.
    const QString itemID = item.id;
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask(itemTask(itemID), [&]() -> QCoro::Task<> {
        StoryStore::ReaderChange change =
            [itemID](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            co_return co_await client.removeKeepsake(story.id, itemID, story.revision, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = m_context.store->changeReader(change);
        co_await std::move(changing);
    });
    co_await std::move(running);
}

// Both pin and remove run with this task. Its busy callback is what fills and empties m_inFlight,
// the set they check first; its trouble line is the one a failed export writes to as well.
PowerTask KeepsakesPage::itemTask(const QString& itemID)
{
    // One change per keepsake at a time: its own buttons wait for it.
    const auto busy = [this, itemID](bool busy) {
        if (busy)
            m_inFlight.insert(itemID);
        else
            m_inFlight.remove(itemID);
    };
    return {.page = this, .busy = busy, .line = m_trouble};
}
