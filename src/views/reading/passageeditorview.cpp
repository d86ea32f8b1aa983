#include "passageeditorview.h"

#include "common/hostcall.h"
#include "common/changedelsewhere.h"
#include "common/plainbutton.h"
#include "drafting/recoverycopy.h"
#include "drafting/draftstore.h"
#include "fieldbox.h"
#include "fonts.h"
#include "inklabel.h"
#include "pastedtext.h"
#include "problemvoice.h"
#include "sheets/sheetframe.h"
#include "smallcontrols.h"
#include "softbreaks.h"
#include "spacing.h"
#include "storyclient.h"
#include "storystore.h"
#include "surfacefill.h"
#include "symbolmark.h"
#include "theme.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void restyleEditor(QPlainTextEdit* editor)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, Ink::prose.resolve());
    editor->setPalette(palette);
}

} // namespace

bool PassageEditorView::canSave(const QString& text, const QString& original, bool editing)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == original.trimmed())
        return false;
    return !editing;
}

int PassageEditorView::characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Below the combining marks (U+0300), and past the control characters
    // (a carriage return and a line feed make one), no character joins
    // another in a cluster: such a text, most of a long one, is counted by
    // its length, not walked a cluster at a time.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x300; }))
        return int(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

namespace {

// A block's clusters, kept with the text they were counted in: a keystroke
// counts again only the block it changed, not a whole long text.
struct CountedBlock : QTextBlockUserData {
    QString text;
    int clusters = 0;
};

// The clusters of the document's text as the reader wrote it: a long
// paragraph's blocks are broken only between clusters, and each break counts
// as what it stands for.
int countedClusters(const QTextDocument* document)
{
    int count = 0;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        if (b != document->begin() && (!SoftBreaks::isSoft(format) || !SoftBreaks::replaced(format).isEmpty()))
            ++count;
        const QString text = b.text();
        auto* counted = static_cast<CountedBlock*>(b.userData());
        if (!counted || counted->text != text) {
            counted = new CountedBlock;
            counted->text = text;
            counted->clusters = PassageEditorView::characterCount(text);
            b.setUserData(counted);
        }
        count += counted->clusters;
    }
    return count;
}

// The document's text as the reader wrote it (as SoftBreaks::text reads it),
// one character at a time and a block at a time: never the whole text copied.
class HeldText
{
public:
    explicit HeldText(const QTextDocument* document) : m_block(document->begin())
    {
        if (m_block.isValid())
            m_piece = m_block.text();
    }
    // Whether a character is left, the next block read in when one is due.
    bool more()
    {
        while (m_at >= m_piece.size()) {
            m_block = m_block.next();
            if (!m_block.isValid())
                return false;
            const QTextBlockFormat format = m_block.blockFormat();
            m_piece = SoftBreaks::isSoft(format) ? SoftBreaks::replaced(format) : QStringLiteral("\n");
            m_piece += m_block.text();
            m_at = 0;
        }
        return true;
    }
    QChar peek() const { return m_piece[m_at]; }
    void skip() { ++m_at; }

private:
    QTextBlock m_block;
    QString m_piece;
    qsizetype m_at = 0;
};

// canSave for the document's text, asked on every change: its text trimmed
// is not empty and is not `original` trimmed. Read from the start and
// stopped at the first difference.
bool savable(const QTextDocument* document, const QString& original, bool editing)
{
    if (editing)
        return false;
    HeldText held(document);
    while (held.more() && held.peek().isSpace())
        held.skip();
    if (!held.more())
        return false; // nothing but spaces
    const QStringView was = QStringView(original).trimmed();
    qsizetype at = 0;
    while (held.more() && at < was.size() && held.peek() == was[at]) {
        held.skip();
        ++at;
    }
    // Past what both share, only spaces may be left of either for the two to trim alike.
    while (held.more()) {
        if (!held.peek().isSpace())
            return true;
        held.skip();
    }
    for (; at < was.size(); ++at)
        if (!was[at].isSpace())
            return true;
    return false;
}

} // namespace

PassageEditorView::PassageEditorView(StoryStore& store, PassageEdit edit, QWidget* parent)
    : Sheet({.identifier = QStringLiteral("sheet.passageEditor"),
             .title = QStringLiteral("Passage ") + QString::number(edit.sequence)},
            parent),
      m_store(store), m_edit(std::move(edit)),
      m_session(m_edit.variantID, std::optional<QString>(m_edit.quillmere), HostCopy::sameTrimmed)
{
    auto* whole = new QVBoxLayout(body());
    whole->setContentsMargins(0, 0, 0, 0);
    auto* ground = new SurfaceFill(this);
    whole->addWidget(ground);
    auto* column = new QVBoxLayout(ground);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar: Cancel, the title, Save.
    auto* bar = new SheetBar({.title = windowTitle(), .leading = QStringLiteral("Cancel"), .primary = QStringLiteral("Save")},
                             ground);
    m_cancel = bar->leadingButton();
    m_save = bar->primaryButton();
    column->addWidget(bar);

    auto* editorRoom = new QVBoxLayout;
    editorRoom->setContentsMargins(14, 12, 14, 12);
    // The kit's field box, its text as far from the edge as a one-line field's.
    auto* box = new FieldBox(ground);
    box->setObjectName(QStringLiteral("passage.editor.box"));
    box->row()->setContentsMargins(FieldBox::sideInset, 10, FieldBox::sideInset, 10);
    m_editor = new PlainTextEditor(box);
    m_editor->document()->setDocumentMargin(FieldBox::textInset - FieldBox::sideInset);
    m_editor->setTabChangesFocus(true);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Fonts::prose(TypeScale::reading));
    m_editor->setAccessibleName(QStringLiteral("Passage text"));
    groundEntry(m_editor);
    restyleEditor(m_editor);
    connect(&Theme::instance(), &Theme::changed, m_editor,
            [editor = m_editor] { restyleEditor(editor); });
    box->row()->addWidget(m_editor);
    editorRoom->addWidget(box);
    column->addLayout(editorRoom, 1);

    auto note = [&](const QString& text, AdaptiveColor color, const QString& identifier) {
        auto* label = wrapped(new InkLabel(text, Fonts::ui(TypeScale::body), color, ground));
        label->setObjectName(identifier);
        label->setContentsMargins(16, 0, 16, 12);
        label->hide();
        column->addWidget(label);
        return label;
    };
    m_recoveredLabel =
        note(QString::fromUtf8(savedNote), Tint::success, QStringLiteral("passage.save.recovered"));
    m_problemLabel = note(QString(), Tint::danger, QStringLiteral("passage.save.error"));
    m_theirs = new ChangedElsewhere(
        {.identifier = QStringLiteral("passage.theirs"),
         .line = QStringLiteral("This passage was changed elsewhere since you opened it. It now reads:"),
         .textName = QStringLiteral("The passage now"),
         .take = QStringLiteral("Use this text"),
         .keep = QStringLiteral("or save yours over it.")},
        ground);
    m_theirs->setContentsMargins(16, 0, 16, 12);
    column->addWidget(m_theirs);
    connect(m_theirs, &ChangedElsewhere::taken, this, [this] { m_editor->setText(*m_theirs->other()); });
    column->addWidget(new Rule(0, ground));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(Spacing::row);
    footer->addWidget(
        new SymbolMark(QStringLiteral("arrow.turn.down.right"), 12, Ink::muted, ground, 1), 0,
        Qt::AlignVCenter);
    footer->addWidget(
        wrapped(new InkLabel(QStringLiteral("Saves as your version, drops what follows."),
                             Fonts::ui(TypeScale::note), Ink::muted, ground)),
        1);
    footer->addSpacing(Spacing::item);
    m_count =
        new InkLabel(QStringLiteral("0"), Fonts::mono(TypeScale::caption), Ink::faint, ground);
    footer->addWidget(m_count, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    applySheetFrame(this, sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, &PassageEditorView::save);
    m_copy = new RecoveryCopy(
        store.clock(),
        [this](RecoveryCopy::Told told) {
            return m_store.draftStore().keep(m_store.draftIdentity(), m_edit.variantID,
                                             DraftEditor::passage, PassageDraft{text(), opened()},
                                             std::move(told));
        },
        this);
    // However the sheet goes, the text as it stands is kept.
    connect(this, &QDialog::finished, m_copy, &RecoveryCopy::flush);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &PassageEditorView::textChanged);
    connect(&store, &StoryStore::busyChanged, this, &PassageEditorView::refresh);
    refresh();
}

QString PassageEditorView::text() const
{
    return m_editor->text();
}

void PassageEditorView::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    load();
}

void PassageEditorView::load()
{
    if (m_loaded)
        return;
    const std::optional<PassageDraft> copy = m_store.draftStore().read<PassageDraft>(
        m_store.draftIdentity(), m_edit.variantID, DraftEditor::passage);
    m_loaded = true;
    const HostCopy::Recovery recovery =
        copy ? HostCopy::recover(copy->text, copy->opened, opened()) : HostCopy::Recovery{};
    if (recovery.takesCopy) {
        m_recovered = true;
        m_recoveredLabel->show();
        m_editor->setText(copy->text);
        if (recovery.changedSince)
            m_theirs->setOther(opened());
    } else {
        m_editor->setText(opened());
    }
    // The copy exists from the first showing on, even when nothing differs yet.
    m_copy->writeNow();
    m_editor->setFocus();
    refresh();
}

// A sheet taken down without closing (its window went) keeps what was typed last.
PassageEditorView::~PassageEditorView()
{
    m_copy->flush();
}

void PassageEditorView::textChanged()
{
    // Kept after a pause in typing; a failed write is not the reader's concern.
    if (m_loaded)
        m_copy->changed();
    refresh();
}

void PassageEditorView::refresh()
{
    m_save->setEnabled(!m_saving && savable(m_editor->document(), opened(),
                                              m_store.isBusy(StoryStore::Busy::editing)));
    const QString count = QString::number(countedClusters(m_editor->document()));
    m_count->setText(count);
    m_count->setAccessibleName(count + QStringLiteral(" characters"));
}

void PassageEditorView::setSaveProblem(QString problem)
{
    m_saveProblem = std::move(problem);
    ProblemVoice::show(m_problemLabel, m_saveProblem);
}

void PassageEditorView::save()
{
    if (!m_save->isEnabled())
        return;
    setSaveProblem(QString());
    runSave(QPointer<PassageEditorView>(this), QPointer<StoryStore>(&m_store), m_edit.variantID,
            text());
}

// The version's text as the host holds it now, looked for page by page from
// the newest; none when it is no longer there.
static QCoro::Task<std::optional<QString>> versionNow(std::shared_ptr<StoryClientApi> client, QString storyID,
                                                      QString variantID)
{
    std::optional<qint64> before;
    for (bool first = true; first || before; first = false) {
        HostAPI::TurnPageResponse page;
        if (first)
            page = co_await client->storyPage(storyID, CancelToken());
        else
            page = co_await client->olderTurns(storyID, *before, CancelToken());
        for (const Domain::Turn& turn : page.turns)
            for (const Domain::QuillmereVariant& variant : turn.variants)
                if (variant.id == variantID)
                    co_return variant.quillmere;
        before = page.nextBefore;
    }
    co_return std::nullopt;
}

QCoro::Task<> PassageEditorView::runSave(QPointer<PassageEditorView> self,
                                         QPointer<StoryStore> store, QString variantID,
                                         QString text)
{
    if (!store || !store->story())
        co_return;
    const QString storyID = store->story()->id;
    // The version as the host holds it now (none: gone from the story);
    // nothing when it could not be read. A refused key signs the reader
    // out, as the save itself would have.
    const auto read = [&]() {
        return runHostCall(HostCall::Ticket(), versionNow(sessionClient(*store), storyID, variantID),
                           {.store = store.data()});
    };
    // The host's text first: another window may have saved this version
    // since this sheet opened, and its text is never saved over unseen.
    self->m_saving = true;
    self->refresh();
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<std::optional<std::optional<QString>>> hostTextCall = read();
    const std::optional<std::optional<QString>> hostText = co_await std::move(hostTextCall);
    if (!self || !store)
        co_return;
    if (!hostText) {
        self->m_saving = false;
        self->refresh();
        self->setSaveProblem(QString::fromUtf8(saveFailure));
        co_return;
    }
    const std::optional<QString>& now = *hostText;
    const HostCopy::Now found = self->m_session.beforeSave(now, text);
    if (found == HostCopy::Now::changedElsewhere) {
        // Seen now: a second Save saves over it, as the reader chooses.
        self->m_saving = false;
        self->m_session.seen(*now);
        self->m_theirs->setOther(*now);
        self->refresh();
        co_return;
    }
    if (found == HostCopy::Now::removed) {
        // Erased elsewhere: there is no version left to put the text in.
        self->m_saving = false;
        self->refresh();
        self->setSaveProblem(QString::fromUtf8(removedElsewhere));
        co_return;
    }
    // The text the version holds once the save is taken.
    const QString sent = text.trimmed();
    bool saved = true;
    if (found == HostCopy::Now::readersOwn)
        co_await store->refreshStory(); // a save whose answer was lost: the host holds it already
    else
        saved = co_await store->rewrite(variantID, text);
    if (!saved && self && store) {
        // The answer failed or never came: the host may hold the text all
        // the same, and then it is saved, not sent again.
        QCoro::Task<std::optional<std::optional<QString>>> rereading = read();
        const std::optional<std::optional<QString>> after = co_await std::move(rereading);
        if (self && store && after && self->m_session.tookSent(*after, text)) {
            saved = true;
            co_await store->refreshStory();
        }
    }
    // Save stays off until the save has ended, not only while the host is
    // read: a rewrite waits first for an erase still held for its undo, and
    // a second Save meanwhile would send the same text again.
    if (self) {
        self->m_saving = false;
        self->refresh();
    }
    if (!store)
        co_return;
    if (saved) {
        // Only the text that went out is saved: one typed while it was on
        // its way stays, in the sheet while it is open and in the copy,
        // now made against the saved version, to be saved in turn.
        if (self) {
            self->m_session.saved(sent);
            if (self->text().trimmed() != sent) {
                self->m_copy->writeNow();
                self->refresh();
                co_return;
            }
            // Nothing pending may write the copy back once it is gone.
            self->m_copy->drop();
        }
        // The sheet may be gone: the copy goes all the same, unless it
        // holds more than was saved.
        store->draftStore().settleSaved<PassageDraft>(store->draftIdentity(), variantID, DraftEditor::passage, sent);
        if (self)
            self->accept();
        co_return;
    }
    if (self)
        self->setSaveProblem(QString::fromUtf8(saveFailure));
}
