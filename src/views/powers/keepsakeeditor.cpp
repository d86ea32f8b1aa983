#include "powers/keepsakeeditor.h"

#include "common/changedelsewhere.h"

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

// The unsaved changes of an item whose session ended, kept for the same reader.
struct KeptItem {
    QString kind;
    QString title;
    QString text;
    QString note;
    bool pinned = false;

    static constexpr auto wireFields()
    {
        using T = KeptItem;
        return wire::fields(wire::required("kind", &T::kind), wire::required("title", &T::title),
                            wire::required("text", &T::text), wire::required("note", &T::note),
                            wire::required("pinned", &T::pinned));
    }
};

// One kept copy per saved item, and one per passage for a new item.
QString keptKey(const NativeKeepDraft& draft)
{
    if (draft.savedID)
        return QStringLiteral("keepsake:") + *draft.savedID;
    return QStringLiteral("keepsake:new:") + draft.turnID.value_or(QString());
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
      m_store(store), m_draft(std::move(draft)), m_original(m_draft)
{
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
    auto* panel = new QVBoxLayout(m_discardPanel);
    panel->setContentsMargins(18, 18, 18, 18);
    panel->setSpacing(Spacing::group);
    panel->addWidget(new InkLabel(QStringLiteral("Discard your changes?"),
                                  Fonts::ui(TypeScale::lead, Fonts::Weight::semibold), Ink::prose,
                                  m_discardPanel));
    auto* choices = new WrapRow(12, 8);
    auto* keepEditing = EmberButton::primary(QStringLiteral("Keep editing"), m_discardPanel);
    keepEditing->setObjectName(QStringLiteral("keepsake.keepEditing"));
    auto* discard = new EmberButton(QStringLiteral("Discard changes"),
                                    {.tint = Tint::danger, .filled = false}, m_discardPanel);
    discard->setObjectName(QStringLiteral("keepsake.discard"));
    choices->addWidget(keepEditing);
    choices->addWidget(discard);
    panel->addLayout(choices);
    m_discardPanel->hide();
    layout->addWidget(m_discardPanel);
    m_storyID = m_store.story() ? m_store.story()->id : QString();
    m_keptKey = keptKey(m_draft);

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
        refresh();
    });
    connect(m_title, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.title = text;
        refresh();
    });
    connect(m_text, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.text = text;
        refresh();
    });
    connect(m_note, &InkField::textChanged, this, [this](const QString& text) {
        m_draft.note = text;
        refresh();
    });
    connect(m_pinned, &QAbstractButton::toggled, this, [this](bool on) {
        m_draft.pinned = on;
        refresh();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, &NativeKeepsakeEditor::cancel);
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    connect(keepEditing, &QAbstractButton::clicked, this, [this] {
        m_confirmsDiscard = false;
        refresh();
    });
    connect(discard, &QAbstractButton::clicked, this, [this] {
        dropKept();
        done(QDialog::Rejected);
    });
    // An ended session closes the sheet; its changes wait for the same reader.
    connect(&m_store, &StoryStore::sessionEnding, this, &NativeKeepsakeEditor::keepChanges);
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

void NativeKeepsakeEditor::restoreKept()
{
    if (m_storyID.isEmpty())
        return;
    const std::optional<KeptItem> kept =
        m_store.draftStore().read<KeptItem>(m_store.draftIdentity(), m_storyID, m_keptKey);
    if (!kept)
        return;
    takeContent(m_draft, *kept);
    showDraft();
    m_wasRecovered = isChanged();
    m_recoveredLine->setVisible(m_wasRecovered);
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

void NativeKeepsakeEditor::keepChanges()
{
    if (!isChanged() || m_storyID.isEmpty())
        return;
    m_store.draftStore().save(m_store.draftIdentity(), m_storyID, m_keptKey,
                              KeptItem{.kind = m_draft.kind,
                                       .title = m_draft.title,
                                       .text = m_draft.text,
                                       .note = m_draft.note,
                                       .pinned = m_draft.pinned});
}

void NativeKeepsakeEditor::dropKept()
{
    if (!m_storyID.isEmpty())
        m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, m_keptKey);
}

void NativeKeepsakeEditor::cancel()
{
    if (m_busy)
        return;
    if (!isChanged()) {
        dropKept();
        done(QDialog::Rejected);
        return;
    }
    m_confirmsDiscard = true;
    refresh();
}

void NativeKeepsakeEditor::reject()
{
    // Escape and the window's close button do nothing while the draft is at stake.
    if (m_busy || isChanged())
        return;
    QDialog::reject();
}

void NativeKeepsakeEditor::closeEvent(QCloseEvent* event)
{
    if (m_busy || isChanged()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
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
        if (self)
            self->dropKept();
    });
    const bool saved = co_await std::move(running);
    if (saved && self)
        self->done(QDialog::Accepted);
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
    if (!m_draft.savedID || !m_store.story() || !m_store.story()->reader)
        co_return;
    for (const Domain::Keepsake& item : m_store.story()->reader->keepsakes) {
        if (item.id != *m_draft.savedID)
            continue;
        const NativeKeepDraft now = NativeKeepDraft::of(item);
        const auto same = [](const NativeKeepDraft& a, const NativeKeepDraft& b) {
            return a.kind == b.kind && a.title == b.title && a.text == b.text && a.note == b.note
                   && a.pinned == b.pinned;
        };
        if (HostCopy::compare(m_original, now, m_draft, same) != HostCopy::Now::changedElsewhere)
            co_return;
        m_elsewhere = now;
        QStringList lines{now.title, now.text};
        if (!now.note.isEmpty())
            lines << now.note;
        lines.removeAll(QString());
        m_theirs->setOther(lines.join(QStringLiteral("\n\n")));
        revealInScroll(m_theirs);
    }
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
