#include "powers/keepsakeeditor.h"

#include "common/changedelsewhere.h"
#include "common/hostcall.h"
#include "drafting/recoverycopy.h"
#include "announcer.h"
#include "storyclient.h"

#include "inklabel.h"
#include "common/plainbutton.h"
#include "drafting/draftstore.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "powers/authorpage.h"
#include "powers/powerscontext.h"
#include "powers/powertask.h"
#include "readercontracts.h"
#include "sheets/sheetframe.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "wraprow.h"
#include "picker.h"
#include "sheetbar.h"
#include "settingrow.h"
#include "tint.h"
#include "toggleswitch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool hasText(const QString& text)
{
    return !text.trimmed().isEmpty();
}

// A strip on the raised colour (the header and the discard panel).
class RaisedStrip final : public QWidget
{
public:
    explicit RaisedStrip(AdaptiveColor ground, QWidget* parent = nullptr)
        : QWidget(parent), m_ground(ground)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_ground.resolve());
        p.fillRect(QRect(0, height() - 1, width(), 1), Ink::hairline.resolve());
    }

private:
    AdaptiveColor m_ground;
};

// What the reader edits of an item.
struct KeptContent {
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;

    static constexpr auto wireFields()
    {
        using T = KeptContent;
        return wire::fields(wire::required("kind", &T::kind), wire::required("title", &T::title),
                            wire::required("text", &T::text), wire::required("note", &T::note),
                            wire::required("pinned", &T::pinned));
    }
};

// The recovery copy of an item's unsaved changes, kept for the same reader,
// with the item as the host held it when they were made (copies of earlier
// versions lack it).
struct KeptItem {
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;
    std::optional<KeptContent> opened;

    static constexpr auto wireFields()
    {
        using T = KeptItem;
        return wire::fields(wire::required("kind", &T::kind), wire::required("title", &T::title),
                            wire::required("text", &T::text), wire::required("note", &T::note),
                            wire::required("pinned", &T::pinned), wire::optional("opened", &T::opened));
    }
};

// One copy per saved item, and one per passage for a new item.
QString identityOf(const NativeKeepDraft& draft)
{
    if (draft.savedID)
        return *draft.savedID;
    return QStringLiteral("new:") + draft.turnID.value_or(QString());
}

bool sameContent(const NativeKeepDraft& a, const NativeKeepDraft& b)
{
    return a.kind == b.kind && a.title == b.title && a.text == b.text && a.note == b.note && a.pinned == b.pinned;
}

KeptContent contentOf(const NativeKeepDraft& draft)
{
    return {.kind = draft.kind, .title = draft.title, .text = draft.text, .note = draft.note, .pinned = draft.pinned};
}

const QString discardQuestion = QStringLiteral("Discard your changes?");

// The discard question is an alert: assistive technology reads it as one.
void installDiscardAlert()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (object && object->isWidgetType() && object->objectName() == QLatin1String("keepsake.discardPanel"))
                return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

// What the reader edits of an item, from another copy of it (the host's
// newer one, or the copy kept on this device).
template <class Draft, class Item>
void takeContent(Draft& draft, const Item& item)
{
    draft.kind = item.kind;
    draft.title = item.title;
    draft.text = item.text;
    draft.note = item.note;
    draft.pinned = item.pinned;
}

} // namespace

NativeKeepsakeEditor::NativeKeepsakeEditor(StoryStore& store, NativeKeepDraft draft,
                                           QWidget* parent)
    : Sheet({.identifier = QStringLiteral("keepsake.editor.") + draft.id,
             .title = QStringLiteral("Saved item")},
            parent),
      m_store(store), m_draft(std::move(draft)), m_original(m_draft),
      m_session(identityOf(m_draft), m_draft.savedID ? std::optional<NativeKeepDraft>(m_draft) : std::nullopt,
                sameContent)
{
    installDiscardAlert();
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new SheetBar({.title = QStringLiteral("Saved item"), .leading = QStringLiteral("Cancel"),
                                 .primary = QStringLiteral("Saving…")},
                                this);
    m_cancel = header->leadingButton();
    m_save = header->primaryButton();
    m_save->setObjectName(QStringLiteral("keepsake.save"));
    layout->addWidget(header);

    m_discardPanel = new RaisedStrip(Ink::raised, this);
    m_discardPanel->setObjectName(QStringLiteral("keepsake.discardPanel"));
    m_discardPanel->setAccessibleName(discardQuestion);
    auto* panel = new QVBoxLayout(m_discardPanel);
    panel->setContentsMargins(18, 18, 18, 18);
    panel->setSpacing(Spacing::group);
    panel->addWidget(new InkLabel(discardQuestion,
                                  Fonts::ui(TypeScale::lead, Fonts::Weight::semibold), Ink::prose,
                                  m_discardPanel));
    auto* choices = new WrapRow(12, 8);
    auto* keepEditing = EmberButton::primary(QStringLiteral("Keep editing"), m_discardPanel);
    keepEditing->setObjectName(QStringLiteral("keepsake.keepEditing"));
    m_keepEditing = keepEditing;
    auto* discard = new EmberButton(QStringLiteral("Discard changes"),
                                    {.tint = Tint::danger, .filled = false}, m_discardPanel);
    discard->setObjectName(QStringLiteral("keepsake.discard"));
    choices->addWidget(keepEditing);
    choices->addWidget(discard);
    panel->addLayout(choices);
    m_discardPanel->hide();
    layout->addWidget(m_discardPanel);
    m_storyID = m_store.story() ? m_store.story()->id : QString();
    if (m_store.story() && m_store.story()->reader)
        for (const Domain::Keepsake& item : m_store.story()->reader->keepsakes)
            m_itemsOpened.append(item.id);
    m_ownAnnouncer = std::make_unique<StatusAnnouncer>(this);
    m_announcer = m_ownAnnouncer.get();

    auto* page = new AuthorPage(this);
    m_content = page;
    layout->addWidget(page, 1);

    auto* kindBlock = new QWidget;
    auto* kindColumn = new QVBoxLayout(kindBlock);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->setSpacing(Spacing::snug);
    kindColumn->addWidget(new SectionLabel(QStringLiteral("Kind"), Ink::muted));
    m_kind = new Picker;
    m_kind->setObjectName(QStringLiteral("keepsake.kind"));
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    for (const QString& kind : NativeKeepDraft::kinds())
        m_kind->addItem(NativeKeepDraft::kindLabel(kind), kind);
    // A kind outside the six shows none chosen and is kept.
    m_kind->setCurrentIndex(m_kind->findData(m_draft.kind));
    kindColumn->addWidget(m_kind, 0, Qt::AlignLeft);
    page->add(kindBlock);

    m_title = new InkField(QStringLiteral("Name"), QStringLiteral("Name this item"), std::nullopt,
                           QStringLiteral("keepsake.title"));
    m_title->setText(m_draft.title);
    page->add(m_title);
    // The sheet opens with the keyboard in its first field, not on "Cancel".
    m_title->entry()->setFocus(Qt::OtherFocusReason);
    m_text = new InkField(QStringLiteral("Text"), QString(), LineRange{5, 14},
                          QStringLiteral("keepsake.text"));
    m_text->setText(m_draft.text);
    page->add(m_text);
    m_note =
        new InkField(QStringLiteral("Private note"), QStringLiteral("Not shared with the writer"),
                     LineRange{2, 5}, QStringLiteral("keepsake.note"));
    m_note->setText(m_draft.note);
    page->add(m_note);
    m_pinned = new ToggleSwitch(m_draft.pinned);
    m_pinned->setObjectName(QStringLiteral("keepsake.pinned"));
    m_pinned->setAccessibleName(QStringLiteral("Pin for writing"));
    connect(m_pinned, &ToggleSwitch::toggleRequested, m_pinned, &ToggleSwitch::setOn);
    page->add(new SettingRow(QStringLiteral("Pin for writing"), m_pinned));
    auto* pinNote = new InkLabel(
        QStringLiteral(
            "Include this item's text when writing this path. Your private note is not included."),
        Fonts::ui(TypeScale::note), Ink::muted, nullptr);
    pinNote->setWordWrap(true);
    page->add(pinNote);

    m_troubleBlock = new QWidget;
    auto* troubleColumn = new QVBoxLayout(m_troubleBlock);
    troubleColumn->setContentsMargins(0, 0, 0, 0);
    troubleColumn->setSpacing(Spacing::row);
    m_trouble = new TroubleLine(QStringLiteral("keepsake.error"));
    troubleColumn->addWidget(m_trouble);
    m_refresh = EmberButton::quiet(QStringLiteral("Refresh story, keep my draft"));
    m_refresh->setObjectName(QStringLiteral("keepsake.refresh"));
    troubleColumn->addWidget(m_refresh, 0, Qt::AlignLeft);
    m_troubleBlock->hide();
    page->add(m_troubleBlock);
    m_theirs = new ChangedElsewhere(
        {.identifier = QStringLiteral("keepsake.theirs"),
         .line = QStringLiteral("This item was changed elsewhere since you opened it. It now reads:"),
         .textName = QStringLiteral("The item now"),
         .take = QStringLiteral("Use this version"),
         .keep = QStringLiteral("or save yours over it.")});
    page->add(m_theirs);
    connect(m_theirs, &ChangedElsewhere::taken, this, [this] {
        if (!m_elsewhere)
            return;
        takeContent(m_draft, *m_elsewhere);
        showDraft();
        m_copy->changed();
    });
    m_recoveredLine = new InkLabel(QStringLiteral("Recovered your unsaved changes from before you "
                                                  "were signed out. They are not saved yet."),
                                   Fonts::ui(TypeScale::note), Tint::success, nullptr);
    m_recoveredLine->setObjectName(QStringLiteral("keepsake.recovered"));
    static_cast<QLabel*>(m_recoveredLine)->setWordWrap(true);
    m_recoveredLine->hide();
    page->add(m_recoveredLine);
    page->column()->addStretch(1);

    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_draft.kind = m_kind->itemData(index).toString();
        m_copy->changed();
        refresh();
    });
    connect(m_title, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.title = text;
        m_copy->changed();
        refresh();
    });
    connect(m_text, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.text = text;
        m_copy->changed();
        refresh();
    });
    connect(m_note, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.note = text;
        m_copy->changed();
        refresh();
    });
    connect(m_pinned, &QAbstractButton::toggled, this, [this](bool on) {
        m_draft.pinned = on;
        m_copy->changed();
        refresh();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &NativeKeepsakeEditor::cancel);
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    connect(keepEditing, &QAbstractButton::clicked, this, [this] {
        m_confirmsDiscard = false;
        refresh();
        m_text->entry()->setFocus(Qt::OtherFocusReason);
    });
    connect(discard, &QAbstractButton::clicked, this, [this] {
        m_copy->drop();
        dropKept();
        done(QDialog::Rejected);
    });
    // The changes are kept while the reader types, after a pause, so a
    // process killed outright loses at most the last moment of typing.
    m_copy = new RecoveryCopy(
        m_store.clock(), [this](RecoveryCopy::Told told) { return keepChanges(std::move(told)); }, this);
    // An ended session closes the sheet; its changes wait for the same reader.
    connect(&m_store, &StoryStore::sessionEnding, this, [this] { keepChanges({}); });
    // Closed unchanged, the copy goes; closed otherwise, it holds what was typed last.
    connect(this, &QDialog::finished, this, [this] {
        if (!isChanged()) {
            m_copy->drop();
            dropKept();
        } else {
            m_copy->flush();
        }
    });
    restoreKept();
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { refreshStory(); });
    refresh();
}

bool NativeKeepsakeEditor::isSavable() const
{
    return !m_busy && hasText(m_draft.title) && hasText(m_draft.text);
}

QAbstractButton* NativeKeepsakeEditor::saveButton() const
{
    return m_save;
}

QAbstractButton* NativeKeepsakeEditor::cancelButton() const
{
    return m_cancel;
}

QAbstractButton* NativeKeepsakeEditor::refreshButton() const
{
    return m_refresh;
}

void NativeKeepsakeEditor::refresh()
{
    m_save->setText(m_busy ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(isSavable());
    m_cancel->setEnabled(!m_busy);
    m_content->setEnabled(!m_busy);
    m_discardPanel->setVisible(m_confirmsDiscard);
}

void NativeKeepsakeEditor::setTrouble(const QString& text)
{
    m_trouble->setTrouble(text);
    m_troubleBlock->setVisible(!text.isEmpty());
    // The problem and its way out ("Refresh story, keep my draft") both in sight.
    if (!text.isEmpty())
        revealInScroll(m_troubleBlock);
}

NativeKeepsakeEditor::~NativeKeepsakeEditor()
{
    // A sheet taken down without closing (its window went) keeps what was typed last.
    if (isChanged())
        m_copy->flush();
}

void NativeKeepsakeEditor::restoreKept()
{
    if (m_storyID.isEmpty())
        return;
    const std::optional<KeptItem> kept =
        m_store.draftStore().read<KeptItem>(m_store.draftIdentity(), m_storyID, copyKey());
    if (!kept)
        return;
    NativeKeepDraft copy = m_draft;
    takeContent(copy, *kept);
    std::optional<NativeKeepDraft> opened;
    if (kept->opened) {
        opened = m_draft;
        takeContent(*opened, *kept->opened);
    }
    // A copy never typed in gives way to the item as it is now.
    if (opened && sameContent(copy, *opened))
        return;
    takeContent(m_draft, *kept);
    showDraft();
    m_wasRecovered = isChanged();
    m_recoveredLine->setVisible(m_wasRecovered);
    // Made against an older version of the item: the one now shows beside
    // it, so no Save goes over it unseen.
    if (m_wasRecovered && opened && m_draft.savedID && !sameContent(*opened, m_original)) {
        m_elsewhere = m_original;
        QStringList lines{m_original.title, m_original.text, m_original.note};
        lines.removeAll(QString());
        m_theirs->setOther(lines.join(QStringLiteral("\n\n")));
    }
    refresh();
}

void NativeKeepsakeEditor::showDraft()
{
    const NativeKeepDraft draft = m_draft;
    {
        const QSignalBlocker quiet(this);
        m_kind->setCurrentIndex(m_kind->findData(draft.kind));
        m_title->setText(draft.title);
        m_text->setText(draft.text);
        m_note->setText(draft.note);
        m_pinned->setChecked(draft.pinned);
    }
    m_draft = draft;
    refresh();
}

bool NativeKeepsakeEditor::keepChanges(std::function<void(bool)> told)
{
    if (!isChanged() || m_storyID.isEmpty())
        return true;
    KeptItem kept{.kind = m_draft.kind,
                  .title = m_draft.title,
                  .text = m_draft.text,
                  .note = m_draft.note,
                  .pinned = m_draft.pinned};
    if (m_session.opened())
        kept.opened = contentOf(*m_session.opened());
    return m_store.draftStore().keep(m_store.draftIdentity(), m_storyID, copyKey(), kept, std::move(told));
}

void NativeKeepsakeEditor::dropKept()
{
    if (!m_storyID.isEmpty())
        m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, copyKey());
}

void NativeKeepsakeEditor::askDiscard()
{
    const bool asked = m_confirmsDiscard;
    m_confirmsDiscard = true;
    refresh();
    // The question takes the keyboard on its safe answer, and is told.
    m_keepEditing->setFocus(Qt::OtherFocusReason);
    if (!asked && m_announcer)
        m_announcer->announce(discardQuestion);
}

void NativeKeepsakeEditor::cancel()
{
    if (m_busy)
        return;
    if (!isChanged()) {
        m_copy->drop();
        dropKept();
        done(QDialog::Rejected);
        return;
    }
    askDiscard();
}

void NativeKeepsakeEditor::reject()
{
    // Escape and the window's close button never drop the draft: they ask
    // the discard question (Escape while it is asked keeps editing).
    if (m_busy)
        return;
    if (m_confirmsDiscard) {
        m_confirmsDiscard = false;
        refresh();
        m_text->entry()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (isChanged()) {
        askDiscard();
        return;
    }
    QDialog::reject();
}

void NativeKeepsakeEditor::closeEvent(QCloseEvent* event)
{
    if (m_busy || isChanged()) {
        event->ignore();
        if (!m_busy)
            askDiscard();
        return;
    }
    QDialog::closeEvent(event);
}

QCoro::Task<std::optional<Domain::Story>> NativeKeepsakeEditor::readStory(bool tells)
{
    QPointer<NativeKeepsakeEditor> self(this);
    const std::shared_ptr<StoryClientApi> client = sessionClient(m_store);
    const auto tell = [self, tells](const std::exception_ptr& error) {
        if (self && tells)
            self->setTrouble(userText(error));
    };
    // Named, so no temporary of the call lives across the wait. A refused
    // key signs the reader out, as the save itself would have.
    QCoro::Task<std::optional<HostAPI::TurnPageResponse>> reading = runHostCall(
        HostCall::Ticket::of(this), client->storyPage(m_storyID, CancelToken()), {.store = &m_store, .tell = tell});
    const std::optional<HostAPI::TurnPageResponse> page = co_await std::move(reading);
    if (!page || !page->story)
        co_return std::nullopt;
    co_return page->story;
}

std::optional<NativeKeepDraft> NativeKeepsakeEditor::itemIn(const Domain::Story& story,
                                                            const NativeKeepDraft& mine) const
{
    if (!story.reader)
        return std::nullopt;
    for (const Domain::Keepsake& item : story.reader->keepsakes) {
        if (m_session.isNew()) {
            // A new item is the reader's own when the host made it since the
            // editor opened, from this passage, holding what they wrote.
            NativeKeepDraft made = NativeKeepDraft::of(item);
            if (!m_itemsOpened.contains(item.id) && item.turnID == mine.turnID && sameContent(made, mine))
                return made;
        } else if (item.id == m_session.identity()) {
            return NativeKeepDraft::of(item);
        }
    }
    return std::nullopt;
}

bool NativeKeepsakeEditor::goesAhead(HostCopy::Now found, const std::optional<NativeKeepDraft>& now)
{
    switch (found) {
    case HostCopy::Now::unchanged:
    case HostCopy::Now::readersOwn:
        return true;
    case HostCopy::Now::changedElsewhere: {
        // Seen now: a second Save saves over it, as the reader chooses.
        m_elsewhere = now;
        m_session.seen(*now);
        QStringList lines{now->title, now->text};
        if (!now->note.isEmpty())
            lines << now->note;
        lines.removeAll(QString());
        m_theirs->setOther(lines.join(QStringLiteral("\n\n")));
        revealInScroll(m_theirs);
        return false;
    }
    case HostCopy::Now::removed: {
        // Gone elsewhere: a second Save keeps the reader's text as a new item.
        const QString oldKey = copyKey();
        m_draft.savedID.reset();
        m_session = EditSession<NativeKeepDraft>(identityOf(m_draft), std::nullopt, sameContent);
        m_itemsOpened.clear();
        if (m_store.story() && m_store.story()->reader)
            for (const Domain::Keepsake& item : m_store.story()->reader->keepsakes)
                m_itemsOpened.append(item.id);
        m_theirs->setOther(std::nullopt);
        m_elsewhere.reset();
        if (!m_storyID.isEmpty())
            m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, oldKey);
        m_copy->writeNow();
        setTrouble(QStringLiteral("This item was removed elsewhere. Save keeps your text as a new item."));
        return false;
    }
    }
    return false;
}

void NativeKeepsakeEditor::saved()
{
    // No copy written after this one goes: a pending one would bring the edits back.
    m_copy->drop();
    dropKept();
    done(QDialog::Accepted);
}

QCoro::Task<> NativeKeepsakeEditor::save()
{
    if (!isSavable())
        co_return;
    QPointer<NativeKeepsakeEditor> self(this);
    const NativeKeepDraft draft = m_draft;
    const auto busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // The host's copy first: another window may have changed or removed the
    // item since this sheet opened, or made it from an answer that never came.
    // (With no story open the store refuses the change itself.)
    if (!m_storyID.isEmpty()) {
        busy(true);
        const std::optional<Domain::Story> before = co_await readStory(true);
        if (!self)
            co_return;
        busy(false);
        if (!before)
            co_return;
        const std::optional<NativeKeepDraft> now = itemIn(*before, draft);
        const HostCopy::Now found = m_session.beforeSave(now, draft);
        // The story moved on elsewhere (this item or another): the store
        // follows, or the save that comes next would be refused as stale.
        if (m_store.story() && m_store.story()->id == m_storyID && m_store.story()->revision != before->revision) {
            co_await m_store.refreshStory();
            if (!self)
                co_return;
        }
        if (!goesAhead(found, now))
            co_return;
        if (found == HostCopy::Now::readersOwn) {
            co_await m_store.refreshStory();
            if (self)
                self->saved();
            co_return;
        }
    }
    const auto tell = [this](const QString& text) { setTrouble(text); };
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask({.page = this, .busy = busy, .tell = tell}, [&]() -> QCoro::Task<> {
        StoryStore::ReaderChange change =
            [draft](StoryClientApi& client, Domain::Story story, CancelToken cancel) -> QCoro::Task<Domain::Story> {
            HostAPI::KeepsakeRequest request{.revision = story.revision,
                                             .kind = draft.kind,
                                             .title = draft.title,
                                             .text = draft.text,
                                             .note = draft.note,
                                             .pinned = draft.pinned,
                                             .turnID = draft.turnID,
                                             .variantID = draft.variantID};
            co_return co_await client.keep(story.id, std::move(request), draft.savedID, std::move(cancel));
        };
        // Named, so no temporary of the call lives across the wait.
        QCoro::Task<> changing = m_store.changeReader(change);
        co_await std::move(changing);
    });
    const bool ok = co_await std::move(running);
    if (!self)
        co_return;
    if (ok) {
        saved();
        co_return;
    }
    if (m_storyID.isEmpty())
        co_return;
    // The answer failed or never came: the story read again tells whether
    // the host took the save all the same; then it is the reader's own, and
    // nothing is sent a second time. The failure stays told otherwise.
    // Not busy meanwhile: "Refresh story, keep my draft" stays at hand, and a
    // Save pressed now reads the story first all the same.
    const std::optional<Domain::Story> after = co_await readStory(false);
    if (!self)
        co_return;
    if (after && m_session.tookSent(itemIn(*after, draft), draft)) {
        co_await m_store.refreshStory();
        if (self) {
            self->setTrouble(QString());
            self->saved();
        }
    }
}

QCoro::Task<> NativeKeepsakeEditor::refreshStory()
{
    QPointer<NativeKeepsakeEditor> self(this);
    co_await m_store.refreshStory();
    if (!self)
        co_return;
    setTrouble(QString());
    // The item as the story holds it now, beside the reader's draft when
    // someone else changed it: a Save from here saves over it, seen.
    if (!m_store.story() || m_store.story()->id != m_storyID)
        co_return;
    const std::optional<NativeKeepDraft> now = itemIn(*m_store.story(), m_draft);
    const HostCopy::Now found = m_session.beforeSave(now, m_draft);
    if (found == HostCopy::Now::readersOwn) {
        // Saved already, from an answer that never came.
        saved();
        co_return;
    }
    if (found != HostCopy::Now::unchanged)
        goesAhead(found, now);
}

NativeKeepsakeEditor* presentKeepsakeEditor(StoryStore& store, NativeKeepDraft draft,
                                            QWidget* parent, QPointer<NativeKeepsakeEditor>& shown)
{
    if (shown && shown->draft().id == draft.id)
        return shown;
    if (shown) {
        // A sheet for another draft goes; its unsaved edits with it.
        NativeKeepsakeEditor* old = shown;
        shown = nullptr;
        old->done(QDialog::Rejected);
    }
    auto* editor = new NativeKeepsakeEditor(store, std::move(draft), parent);
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    applySheetFrame(editor, sheetFrame(QSize(600, 560), QSize(380, 320), std::nullopt));
    shown = editor;
    editor->open();
    return editor;
}
