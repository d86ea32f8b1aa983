/*
 * Edits one character's look: approved pictures, a canonical text, token lists and a preferred
 * workflow. The store's change signals lead to refresh, which picks one of four bodies, keeps the
 * bible body while it still applies and copies the held values into its controls. Edits go the
 * other way, as requests that set only the field concerned. The canonical text takes a longer
 * path: it is seeded once, kept as a recovery copy while the reader types, and compared with the
 * host's text before it is saved, so that a change made elsewhere is shown before it is
 * overwritten. The coroutines hold guarded pointers, because the sheet may close during a wait.
 */
#include "visualbibleview.h"
#include "choicegroup.h"

#include "approvalrow.h"
#include "bibletokens.h"
#include "bipolarslider.h"
#include "common/changedelsewhere.h"
#include "common/hostcall.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "storyclient.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "notice.h"
#include "problemvoice.h"
#include "retire.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "wraprow.h"

#include "../common/smallspinner.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Domain::ShotKind;
using Store::Busy;

namespace {

// Ties a list's captions to the member it is read from and the optional request member it is
// written to, so that one loop can build the lists and another can update them.
struct TokenList {
    const char* label;
    const char* prompt;
    QList<QString> Domain::VisualBible::*saved;
    std::optional<QList<QString>> HostAPI::UpdateVisualBibleRequest::*field;
};
// buildBible creates the token widgets in this order and updateBible pairs them with these entries
// by index, so both must keep walking the same table.
const TokenList tokenLists[] = {
    {"Clothing", "Add a variant", &Domain::VisualBible::clothingVariants,
     &HostAPI::UpdateVisualBibleRequest::clothingVariants},
    {"Props", "Add a prop", &Domain::VisualBible::props, &HostAPI::UpdateVisualBibleRequest::props},
    {"Avoid", "Trait to avoid", &Domain::VisualBible::avoidTraits, &HostAPI::UpdateVisualBibleRequest::avoidTraits},
};

QString approvedID(const Domain::VisualBible& bible, ShotKind kind)
{
    // Kinds without an approval slot give an empty id.
    switch (kind) {
    case ShotKind::portrait: return bible.approvedPortraitImageID;
    case ShotKind::fullBody: return bible.approvedFullBodyImageID;
    case ShotKind::sheet: return bible.approvedSheetImageID;
    default: return {};
    }
}

} // namespace

QList<Domain::SceneImage> VisualBibleView::candidates(const std::optional<Domain::Story>& story, ShotKind kind)
{
    QList<Domain::SceneImage> kept;
    if (!story)
        return kept;
    // Walks the images backwards, so the last in the story comes first. An image without a status
    // counts as finished: portraits a, b and c, where b has a status other than complete, give c,
    // a.
    for (auto it = story->images.crbegin(); it != story->images.crend(); ++it) {
        if (it->shotKind == kind && (!it->status || *it->status == Domain::ImageJobStatus::complete))
            kept.append(*it);
    }
    return kept;
}

QString VisualBibleView::referenceText(int count)
{
    return count == 1 ? QStringLiteral("1 reference") : QString::number(count) + QStringLiteral(" references");
}

VisualBibleView::VisualBibleView(StoryStore& store, Domain::Character character, QWidget* parent)
    : QWidget(parent), m_store(store), m_character(std::move(character))
{
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    auto* bar = new SheetBar({.title = QStringLiteral("Visual bible"), .leading = QStringLiteral("Done")}, this);
    m_done = bar->leadingButton();
    connect(m_done, &QAbstractButton::clicked, this, &VisualBibleView::doneRequested);
    whole->addWidget(bar);

    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(Spacing::section);

    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(Spacing::item);
    auto* name =
        new InkLabel(m_character.name.isEmpty() ? QStringLiteral("Unnamed") : m_character.name,
                     Fonts::prose(TypeScale::reading, Fonts::Weight::semibold), Ink::prose, header);
    m_name = name;
    headerRow->addWidget(name, 0, Qt::AlignBaseline);
    if (!m_character.pronouns.isEmpty()) {
        auto* pronouns = new InkLabel(m_character.pronouns, Fonts::ui(11.5), Ink::muted, header);
        m_pronouns = pronouns;
        headerRow->addWidget(pronouns, 0, Qt::AlignBaseline);
    }
    headerRow->addStretch(1);
    m_column->addWidget(header);
    // Stays last in the column; refresh inserts the body at index 1, between the header and this
    // stretch.
    m_column->addStretch(1);

    whole->addWidget(new ScrollPane(content, Clock::system(), this), 1);

    connect(&m_store, &StoryStore::visualBiblesChanged, this, &VisualBibleView::refresh);
    connect(&m_store, &StoryStore::busyChanged, this, &VisualBibleView::refresh);
    connect(&m_store, &StoryStore::lastFailureChanged, this, &VisualBibleView::refresh);
    connect(&m_store, &StoryStore::imageCapabilitiesChanged, this, &VisualBibleView::refresh);
    connect(&m_store, &StoryStore::storyChanged, this, &VisualBibleView::refresh);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // The trouble notice is made again on each change: the sheet, which
    // stays, tells its words once as they come or change.
    m_troubleVoice = new ProblemVoice(this, ProblemVoice::FirstShow::quiet, [this] {
        return m_body == Body::trouble ? ProblemVoice::wordsOf(qobject_cast<const Notice*>(m_bodyWidget)) : QString();
    });
    // A bible the store holds already is seeded by the opening, after the capabilities.
    if (const auto held = bible())
        m_seenCanonical = held->canonicalAppearance;
    // Read once: the drafts and host reads of the canonical text keep to the story that was open
    // when the sheet was made.
    if (m_store.story())
        m_storyID = m_store.story()->id;
    // The canonical appearance is kept as the reader types, after a pause,
    // by the character's id, for a process killed outright.
    m_canonicalCopy = new RecoveryCopy(
        m_store.clock(),
        [this](RecoveryCopy::Told told) {
            // There is no opened text to keep beside the typed one until seedCanonical has made
            // the session, and without a story id the draft has no place.
            if (m_storyID.isEmpty() || !m_canonicalSession)
                return true;
            return m_store.draftStore().keep(m_store.draftIdentity(), m_storyID,
                                             DraftEditor::canonicalAppearance(m_character.id),
                                             KeptText{.text = m_canonical, .opened = *m_canonicalSession->opened()},
                                             std::move(told));
        },
        this);
    // Text still waiting out the typing pause is written when the session ends, not after it.
    connect(&m_store, &StoryStore::sessionEnding, m_canonicalCopy, &RecoveryCopy::flush);
    refresh();
}

VisualBibleView::~VisualBibleView()
{
    // Has to happen in the destructor's body: the callback reads the text, the session and the
    // character, and these members are gone by the time the base class deletes the child objects.
    m_canonicalCopy->flush();
}

std::optional<Domain::VisualBible> VisualBibleView::bible() const
{
    return m_store.visualBible(m_character.id);
}

ApprovalRow* VisualBibleView::approvalRow(ShotKind kind) const
{
    for (ApprovalRow* row : m_rows) {
        // Rows are known by their object name, "bible." and the raw value of the kind; updateBible
        // relies on the same form. Without a bible body there are no rows and the result is null.
        if (row->objectName() == QStringLiteral("bible.") + wire::rawValue(kind))
            return row;
    }
    return nullptr;
}

void VisualBibleView::refresh()
{
    const std::optional<Domain::VisualBible> held = bible();
    Body next = Body::none;
    // A held bible wins over a running request and over a failure, so the body with the reader's
    // typed text stays in place while a change is sent or after it fails.
    if (held)
        next = Body::bible;
    else if (m_store.isBusy(Busy::visualBible))
        next = Body::waiting;
    else if (m_store.lastFailure())
        next = Body::trouble;

    // The trouble's words may change while the body stays a trouble notice.
    if (next != m_body || !m_bodyWidget || next == Body::trouble) {
        if (!(next == Body::bible && m_body == Body::bible && m_bodyWidget)) {
            // "Try again" may be the button being clicked: retired, not deleted.
            retire(m_bodyWidget);
            m_bodyWidget = nullptr;
            // These lists and pointers lead into the body just retired. They are cleared before
            // the next one is built, and the null tests in the canonical text's methods count on
            // that, since a save or a seeding can finish while another body is up.
            m_rows.clear();
            m_tokens.clear();
            m_workflowChips.clear();
            m_canonicalSection = nullptr;
            m_canonicalField = nullptr;
            m_canonicalSave = nullptr;
            m_canonicalTheirs = nullptr;
            m_canonicalProblem = nullptr;
            m_workflowSection = nullptr;
            m_chipArea = nullptr;
            m_autoChip = nullptr;
            m_references = nullptr;
            m_body = next;
            QWidget* parent = m_column->parentWidget();
            const auto tryAgain = [this] {
                // Only the bible is asked for again, not the capabilities.
                m_store.loadVisualBible(m_character.id);
            };
            switch (next) {
            case Body::bible:
                buildBible();
                break;
            case Body::waiting: {
                m_bodyWidget = new QWidget(parent);
                m_bodyWidget->setFixedHeight(22);
                auto* row = new QHBoxLayout(m_bodyWidget);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(Spacing::item);
                row->addWidget(new SmallSpinner(Ink::muted, m_bodyWidget));
                row->addWidget(new InkLabel(QStringLiteral("Asking the host"), Fonts::ui(12.5), Ink::muted,
                                            m_bodyWidget));
                row->addStretch(1);
                break;
            }
            case Body::trouble: {
                // The dereference holds because this body is chosen only when a failure is
                // present, earlier in the same call.
                const Store::Trouble& trouble = *m_store.lastFailure();
                m_bodyWidget = new Notice({.kind = Notice::Kind::trouble,
                                           .message = trouble.message,
                                           .detail = trouble.suggestion,
                                           .actionTitle = QStringLiteral("Try again"),
                                           .action = tryAgain},
                                          parent);
                break;
            }
            case Body::none:
                m_bodyWidget = new Notice({.kind = Notice::Kind::info,
                                           .message = QStringLiteral("No visual bible yet."),
                                           .actionTitle = QStringLiteral("Try again"),
                                           .action = tryAgain},
                                          parent);
                break;
            }
            m_column->insertWidget(1, m_bodyWidget);
        }
    }
    if (held) {
        updateBible(*held);
        // Covers a bible that arrives while the opening is still waiting. Once the text has been
        // seeded, seedCanonical returns at once, so later values from the store never replace what
        // the reader typed.
        if (held->canonicalAppearance != m_seenCanonical) {
            m_seenCanonical = held->canonicalAppearance;
            seedCanonical();
        }
    }
    // Shown only once it holds the bible's values: the token lists take
    // their working copies when they first come on screen.
    m_bodyWidget->show();
    m_troubleVoice->follow();
}

void VisualBibleView::buildBible()
{
    // Builds the controls without the held values; refresh calls updateBible right after, before
    // the body is shown.
    QWidget* parent = m_column->parentWidget();
    m_bodyWidget = new QWidget(parent);
    auto* body = new QVBoxLayout(m_bodyWidget);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(Spacing::section);

    auto* approvals = new QWidget(m_bodyWidget);
    auto* approvalColumn = new QVBoxLayout(approvals);
    approvalColumn->setContentsMargins(0, 0, 0, 0);
    approvalColumn->setSpacing(Spacing::row);
    approvalColumn->addWidget(new SectionLabel(QStringLiteral("Approved"), Ink::muted, approvals));
    for (const ShotKind kind : approvalKinds) {
        auto* row = new ApprovalRow(m_store, {.kind = kind}, approvals);
        approvalColumn->addWidget(row);
        m_rows.append(row);
    }
    body->addWidget(approvals);
    body->addWidget(new Rule(0, m_bodyWidget));

    m_canonicalSection = new QWidget(m_bodyWidget);
    auto* canonical = new QVBoxLayout(m_canonicalSection);
    canonical->setContentsMargins(0, 0, 0, 0);
    canonical->setSpacing(Spacing::snug);
    m_canonicalField = new InkField(QStringLiteral("Canonical appearance"),
                                    QStringLiteral("Scar through the left brow, cropped grey hair, oilskin coat"),
                                    LineRange{2, 6}, std::nullopt, m_canonicalSection);
    // The text lives in the view, not in the field, so it survives a change of body and is put
    // back here. This comes before the connection below, so restoring it does not count as typing.
    m_canonicalField->setText(m_canonical);
    connect(m_canonicalField, &InkField::textChanged, this, [this](const QString& text) {
        m_canonical = text;
        // Before the session exists the text has not been seeded, and there is nothing worth a
        // recovery copy.
        if (m_canonicalSession)
            m_canonicalCopy->changed();
        const auto held = bible();
        if (held && m_canonicalSave)
            m_canonicalSave->setEnabled(m_canonical.trimmed() != held->canonicalAppearance);
    });
    canonical->addWidget(m_canonicalField);
    m_canonicalSave = EmberButton::quiet(QStringLiteral("Save"), m_canonicalSection);
    m_canonicalSave->setAccessibleName(QStringLiteral("Save the canonical appearance"));
    connect(m_canonicalSave, &QAbstractButton::clicked, this, [this] {
        // One save at a time: a second click while the first still waits for the host is ignored.
        if (!m_savingCanonical)
            saveCanonical(QPointer<VisualBibleView>(this), QPointer<StoryStore>(&m_store));
    });
    canonical->addWidget(m_canonicalSave, 0, Qt::AlignLeft);
    m_canonicalProblem = new InkLabel(QString(), Fonts::ui(TypeScale::note), Tint::danger, m_canonicalSection);
    m_canonicalProblem->setObjectName(QStringLiteral("bible.canonical.error"));
    m_canonicalProblem->setWordWrap(true);
    m_canonicalProblem->hide();
    canonical->addWidget(m_canonicalProblem);
    m_canonicalTheirs = new ChangedElsewhere(
        {.identifier = QStringLiteral("bible.canonical.theirs"),
         .line = QStringLiteral("The canonical appearance was changed elsewhere since you opened it. It now reads:"),
         .textName = QStringLiteral("The canonical appearance now"),
         .take = QStringLiteral("Use this appearance"),
         .keep = QStringLiteral("or save yours over it.")},
        m_canonicalSection);
    canonical->addWidget(m_canonicalTheirs);
    connect(m_canonicalTheirs, &ChangedElsewhere::taken, this, [this] {
        // Setting the field runs the textChanged handler, which takes the other text as the
        // reader's own and works out the Save button again.
        if (const std::optional<QString> other = m_canonicalTheirs->other())
            m_canonicalField->setText(*other);
        m_canonicalTheirs->setOther(std::nullopt);
    });
    body->addWidget(m_canonicalSection);
    body->addWidget(new Rule(0, m_bodyWidget));

    auto* lists = new QWidget(m_bodyWidget);
    auto* listColumn = new QVBoxLayout(lists);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(Spacing::block);
    for (const TokenList& list : tokenLists) {
        const auto field = list.field;
        auto* tokens = new BibleTokens({.label = QString::fromUtf8(list.label),
                                        .prompt = QString::fromUtf8(list.prompt),
                                        .onChange =
                                            [this, field](QStringList whole) {
                                                // The whole list is sent, not the difference, and
                                                // the request's other fields stay unset.
                                                HostAPI::UpdateVisualBibleRequest request;
                                                request.*field = std::move(whole);
                                                sendChange(std::move(request));
                                            }},
                                       lists);
        listColumn->addWidget(tokens);
        m_tokens.append(tokens);
    }
    body->addWidget(lists);
    body->addWidget(new Rule(0, m_bodyWidget));

    m_workflowSection = new QWidget(m_bodyWidget);
    m_workflowColumn = new QVBoxLayout(m_workflowSection);
    m_workflowColumn->setContentsMargins(0, 0, 0, 0);
    m_workflowColumn->setSpacing(Spacing::item);
    m_workflowColumn->addWidget(new SectionLabel(QStringLiteral("Preferred workflow"), Ink::muted, m_workflowSection));
    body->addWidget(m_workflowSection);
}

void VisualBibleView::updateBible(const Domain::VisualBible& held)
{
    const bool busy = m_store.isBusy(Busy::visualBible);
    const bool directing = m_store.isBusy(Busy::directing);
    const std::optional<Domain::Story>& story = m_store.story();
    for (ApprovalRow* row : m_rows) {
        ShotKind kind = ShotKind::portrait;
        for (const ShotKind candidate : approvalKinds) {
            if (row->objectName() == QStringLiteral("bible.") + wire::rawValue(candidate))
                kind = candidate;
        }
        // The row's callbacks hold guarded pointers and a copy of the id instead of the bare view,
        // so a late call finds out for itself whether the store is still there.
        QPointer<VisualBibleView> self(this);
        QPointer<StoryStore> store(&m_store);
        const QString id = m_character.id;
        row->setArgs({.kind = kind,
                      .approvedImageID = approvedID(held, kind),
                      .candidates = candidates(story, kind),
                      .isBusy = busy,
                      .isDirecting = directing,
                      .queuedNothing = m_queuedNothing.contains(kind),
                      .onApprove =
                          [store, id, kind](QString imageID) {
                              if (store)
                                  store->updateVisualBible(id, HostAPI::UpdateVisualBibleRequest::approve(kind, imageID));
                          },
                      .onClear =
                          [store, id, kind] {
                              // Clearing is sent as an approval with an empty image id.
                              if (store)
                                  store->updateVisualBible(id, HostAPI::UpdateVisualBibleRequest::approve(kind, {}));
                          },
                      .onReroll = [self, store, id, kind] { reroll(self, store, id, kind); }});
    }
    m_canonicalSection->setEnabled(!busy);
    // The same test as in the textChanged handler, needed again because the held text can change
    // without any typing: once a save has landed, both sides match and the button goes off.
    m_canonicalSave->setEnabled(m_canonical.trimmed() != held.canonicalAppearance);
    for (int i = 0; i < m_tokens.size(); ++i)
        m_tokens[i]->setSaved(held.*(tokenLists[i].saved), busy);
    rebuildWorkflows(held);
    m_workflowSection->setEnabled(!busy);
}

void VisualBibleView::rebuildWorkflows(const Domain::VisualBible& held)
{
    // Each refresh makes the chips anew. A clicked chip may be what led here, through the store's
    // signals, so the old area is retired and not deleted on the spot.
    retire(m_chipArea);
    retire(m_references);
    m_references = nullptr;
    m_workflowChips.clear();
    m_chipArea = new QWidget(m_workflowSection);
    auto* chips = new WrapRow(6, 6, m_chipArea);
    // On when no workflow is stored. A stored id that the host does not list leaves this chip off
    // and no other one on.
    m_autoChip = new SelectChip({.title = QStringLiteral("Auto"), .on = held.preferredWorkflow.isEmpty()}, m_chipArea);
    m_autoChip->setAccessibleName(QStringLiteral("Workflow chosen by the host"));
    connect(m_autoChip, &QAbstractButton::clicked, this, [this] { save(QString()); });
    chips->addWidget(m_autoChip);
    auto* workflows = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, m_chipArea);
    workflows->add(m_autoChip);
    for (const HostAPI::ImageWorkflowInfo& info : m_store.imageCapabilities().workflows) {
        auto* chip = new SelectChip({.title = info.name.isEmpty() ? info.id : info.name,
                                     .detail = info.kindSummary(),
                                     .on = held.preferredWorkflow == info.id},
                                    m_chipArea);
        // Copied, because info refers into the store's list, which may have been replaced by the
        // time the chip is clicked.
        const QString id = info.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { save(id); });
        chips->addWidget(chip);
        workflows->add(chip);
        m_workflowChips.append(chip);
    }
    m_workflowColumn->addWidget(m_chipArea);
    if (!held.referenceImageIDs.isEmpty()) {
        m_references = new StatusPill(referenceText(int(held.referenceImageIDs.size())), Tint::success, false,
                                      m_workflowSection);
        m_workflowColumn->addWidget(m_references, 0, Qt::AlignLeft);
    }
    // A widget added to a parent that is already visible stays hidden until it is shown, and most
    // refreshes happen with the sheet open.
    m_chipArea->show();
    if (m_references)
        m_references->show();
}

void VisualBibleView::seedCanonical()
{
    const std::optional<Domain::VisualBible> held = bible();
    // Seeds once per sheet. Both refresh and the opening call this, in either order, and the later
    // call must not undo what was typed since.
    if (m_loadedCanonical || !held)
        return;
    m_canonical = held->canonicalAppearance;
    m_loadedCanonical = true;
    // The session starts from the host's text, even when a recovered copy fills the field below:
    // it is the base that a later save compares with.
    m_canonicalSession.emplace(m_character.id, held->canonicalAppearance, HostCopy::sameTrimmed);
    // Typed before the app ended: the text comes back, with the one the
    // host holds now beside it when that changed since.
    std::optional<KeptText> copy;
    if (!m_storyID.isEmpty())
        copy = m_store.draftStore().read<KeptText>(m_store.draftIdentity(), m_storyID,
                                                   DraftEditor::canonicalAppearance(m_character.id));
    // Three texts decide: the one typed, the one it was opened from and the one the host holds
    // now. Without a copy the default Recovery applies, so its takesCopy has to be false for the
    // dereference below to hold.
    const HostCopy::Recovery recovery =
        copy ? HostCopy::recover(copy->text, copy->opened, held->canonicalAppearance) : HostCopy::Recovery{};
    if (recovery.takesCopy)
        m_canonical = copy->text;
    if (recovery.changedSince && m_canonicalTheirs)
        m_canonicalTheirs->setOther(held->canonicalAppearance);
    if (m_canonicalField)
        m_canonicalField->setText(m_canonical);
    // Recovered text that differs from the host's can be saved at once, without another keystroke.
    if (m_canonicalSave)
        m_canonicalSave->setEnabled(m_canonical.trimmed() != held->canonicalAppearance);
}

void VisualBibleView::canonicalSaved(const QString& saved)
{
    // Moves the session's base to the saved text, so the next save does not take the reader's own
    // change for one made elsewhere.
    if (m_canonicalSession)
        m_canonicalSession->seen(saved);
    if (m_canonicalTheirs)
        m_canonicalTheirs->setOther(std::nullopt);
    m_canonicalCopy->drop();
    // Settles with the text that was sent, not with the field, which may have changed during the
    // wait.
    if (!m_storyID.isEmpty())
        m_store.draftStore().settleSaved<KeptText>(m_store.draftIdentity(), m_storyID,
                                                   DraftEditor::canonicalAppearance(m_character.id), saved);
}

QCoro::Task<> VisualBibleView::saveCanonical(QPointer<VisualBibleView> self, QPointer<StoryStore> store)
{
    // Fixed before the first wait: the comparisons, the request and the settling below all speak
    // of this text, whatever is typed meanwhile. The view is used here unchecked, so the caller
    // has to pass a live one.
    const QString mine = self->m_canonical.trimmed();
    const QString id = self->m_character.id;
    const QString storyID = self->m_storyID;
    // With no session there is no opened text to compare with, and with no story id the host
    // cannot be read first, so the text is sent as a plain change.
    if (!self->m_canonicalSession || storyID.isEmpty()) {
        HostAPI::UpdateVisualBibleRequest request;
        request.canonicalAppearance = mine;
        self->sendChange(std::move(request));
        co_return;
    }
    self->m_savingCanonical = true;
    if (self->m_canonicalProblem)
        ProblemVoice::show(self->m_canonicalProblem, QString());
    // Captures by reference are sound here because the locals live in the coroutine's frame across
    // its waits. It dereferences the store, so the store has to be checked before each call.
    const auto read = [&]() {
        // A refused key signs the reader out, as the save itself would have.
        return runHostCall(HostCall::Ticket::of(self), sessionClient(*store)->visualBible(storyID, id, CancelToken()),
                           {.store = store.data()});
    };
    const QString failed = QStringLiteral("The canonical appearance could not be saved. Your text is still here.");
    // The host's copy first: another window may have saved its own since
    // this one was filled, or the host may hold this text already.
    QCoro::Task<std::optional<Domain::VisualBible>> reading = read();
    const std::optional<Domain::VisualBible> before = co_await std::move(reading);
    if (!self || !store)
        co_return;
    // Lowered before the early returns below, so that Save can be pressed again after them; raised
    // once more before the update is sent.
    self->m_savingCanonical = false;
    // Without the host's text a change made elsewhere could not be noticed, so nothing is sent.
    if (!before) {
        if (self->m_canonicalProblem)
            ProblemVoice::show(self->m_canonicalProblem, failed);
        co_return;
    }
    // Say the sheet opened on "grey coat", the reader typed "blue coat" and another window saved
    // "red coat". The first Save finds "red coat", shows it and stops; the second finds the text
    // it has already seen and goes on to the update.
    const HostCopy::Now found = self->m_canonicalSession->beforeSave(before->canonicalAppearance, mine);
    if (found == HostCopy::Now::changedElsewhere) {
        // Seen now: a second Save saves over it, as the reader chooses.
        self->m_canonicalSession->seen(before->canonicalAppearance);
        if (self->m_canonicalTheirs)
            self->m_canonicalTheirs->setOther(before->canonicalAppearance);
        co_return;
    }
    if (found == HostCopy::Now::readersOwn) {
        // The host already has this text, so no update is sent; loading the bible brings the store
        // level with it, and the text then counts as saved.
        co_await store->loadVisualBible(id);
        if (self)
            self->canonicalSaved(mine);
        co_return;
    }
    self->m_savingCanonical = true;
    HostAPI::UpdateVisualBibleRequest request;
    request.canonicalAppearance = mine;
    // Not tied to the sheet: a change already sent lands in the store after it closes.
    co_await store->updateVisualBible(id, std::move(request));
    // Only the store is checked here: finding out whether the text arrived, and reloading the
    // bible if it did, goes on after the sheet has closed.
    if (!store)
        co_return;
    // Success is judged by what the store holds after the call, compared without outer spaces.
    bool saved = store->visualBible(id) && HostCopy::sameTrimmed(store->visualBible(id)->canonicalAppearance, mine);
    if (!saved) {
        // The answer failed or never came: the host may hold the text all
        // the same, and then it is saved, not sent again.
        QCoro::Task<std::optional<Domain::VisualBible>> rereading = read();
        const std::optional<Domain::VisualBible> after = co_await std::move(rereading);
        if (!store)
            co_return;
        if (after && HostCopy::sameTrimmed(after->canonicalAppearance, mine)) {
            saved = true;
            // The store still has the old text at this point; without loading it again, Save would
            // stay on for text the host already holds.
            co_await store->loadVisualBible(id);
        }
    }
    if (!self)
        co_return;
    // From here on only the sheet's own state is touched, which is why the view is checked just
    // before.
    self->m_savingCanonical = false;
    if (saved)
        self->canonicalSaved(mine);
    else if (self->m_canonicalProblem)
        ProblemVoice::show(self->m_canonicalProblem, failed);
}

void VisualBibleView::sendChange(HostAPI::UpdateVisualBibleRequest request)
{
    // Not tied to the sheet: a change already sent lands in the store after it closes.
    m_store.updateVisualBible(m_character.id, std::move(request));
}

void VisualBibleView::save(const QString& workflow)
{
    HostAPI::UpdateVisualBibleRequest request;
    // An empty id stands for Auto, the same state in which rebuildWorkflows turns the Auto chip
    // on.
    request.preferredWorkflow = workflow;
    sendChange(std::move(request));
}

QCoro::Task<> VisualBibleView::reroll(QPointer<VisualBibleView> self, QPointer<StoryStore> store,
                                      QString characterID, ShotKind kind)
{
    if (!store)
        co_return;
    if (self) {
        // Takes back this kind's earlier "queued nothing" before asking again, so the row does not
        // show an old answer during the wait.
        self->m_queuedNothing.remove(kind);
        self->refresh();
    }
    HostAPI::VisualDirectorRequest request;
    request.shotKind = kind;
    request.characterID = characterID;
    co_await store->directVisuals(std::move(request));
    if (!self || !store)
        co_return;
    // After a failure this reads the previous answer, whichever screen asked.
    const auto& answer = store->lastDirectorResult();
    if (answer && answer->jobs.isEmpty()) {
        // updateBible hands this mark to the row of the same kind, and it stays until that kind is
        // rerolled.
        self->m_queuedNothing.insert(kind);
        self->refresh();
    }
}

void VisualBibleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on each show, but asks only for what the store lacks. An empty workflow list counts as
    // lacking and is requested again.
    loading(QPointer<VisualBibleView>(this));
}

QCoro::Task<> VisualBibleView::loading(QPointer<VisualBibleView> self)
{
    if (!self)
        co_return;
    // A bare pointer is enough: it is used only while the view is known to be alive, and the view
    // needs the store for its whole life.
    StoryStore* store = &self->m_store;
    if (store->imageCapabilities().workflows.isEmpty()) {
        co_await store->loadImageCapabilities();
        if (!self)
            co_return;
    }
    // Tested after the first wait, since the bible may have arrived in the meantime.
    if (!self->bible()) {
        co_await store->loadVisualBible(self->m_character.id);
        if (!self)
            co_return;
    }
    // Needed although refresh seeds too: a bible the store held from the start already matches the
    // last seen text, so refresh sees no change and leaves the field unseeded. If the load brought
    // nothing, the call returns without effect.
    self->seedCanonical();
}

void VisualBibleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve(Theme::instance().isDark()));
}
