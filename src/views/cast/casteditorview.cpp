/*
 * Builds the form for one cast member and carries its edits from the first showing to a saved
 * change. Each input writes into m_dossier and reports to edited(), which wakes the recovery copy,
 * while refresh() sets chips, labels and enabled states from m_dossier and the busy flags. load()
 * chooses between the dossier handed in and a kept copy of unsaved edits. save() tests the dossier
 * locally and starts send(), a coroutine that reads the story again, finds the member in it, and
 * then stops with a message, shows the other version, or sends the change and closes the sheet.
 */
#include "cast/casteditorview.h"
#include "choicegroup.h"

#include "spacing.h"
#include "surfacefill.h"
#include "cast/castrules.h"
#include "common/changedelsewhere.h"
#include "common/hostcall.h"
#include "common/plainmessagebox.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "storyclient.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "problemvoice.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "tokeneditor.h"
#include "wraprow.h"
#include "tint.h"
#include "sheetbar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QVBoxLayout>

namespace {

} // namespace

std::function<QWidget*(StoryStore&, const CastEditing&, QDialog*)> CastEditorView::sheetFactory()
{
    return [](StoryStore& store, const CastEditing& editing, QDialog* sheet) -> QWidget* {
        // The dialog goes in twice: as the sheet to close, and as the Qt parent that owns the
        // editor and deletes it.
        return new CastEditorView(store, editing, sheet, sheet);
    };
}

// Lays out the widgets first, then connects the buttons, creates the recovery copy and calls
// refresh(), which needs the chips, fields and buttons to exist. The dossier itself is not shown
// here: m_loaded stays false until load() runs, so edited() leaves m_copy alone while it is not
// yet created. The sheet may be null; then Cancel and a finished save have nothing to close.
CastEditorView::CastEditorView(StoryStore& store, CastEditing editing, QDialog* sheet, QWidget* parent)
    : QWidget(parent), m_store(store), m_editing(std::move(editing)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("cast.editor"));
    const bool protagonist = Cast::isProtagonist(m_editing.target);
    if (sheet)
        sheet->setWindowTitle(title());
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);

    // The sheet's bar: Cancel, the title, Save.
    auto* bar = new SheetBar({.title = title(), .leading = QStringLiteral("Cancel"), .primary = QStringLiteral("Save")},
                             this);
    m_cancel = bar->leadingButton();
    m_cancel->setObjectName(QStringLiteral("cast.cancel"));
    m_title = bar->titleLabel();
    m_save = bar->primaryButton();
    m_save->setObjectName(QStringLiteral("cast.save"));
    whole->addWidget(bar);

    auto* form = new SurfaceFill;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(Spacing::inset);
    using Seed = Domain::CharacterSeed;
    // Makes one input and ties it to one member of the seed. The pair goes into m_fields, so the
    // same pointer serves both directions: typing writes through it here, and showDossier() reads
    // through it to fill the input.
    auto field = [&](const QString& label, const QString& prompt, std::optional<LineRange> lines,
                     const QString& key, QString Seed::*member) {
        auto* entry = new InkField(label, prompt, lines, QStringLiteral("cast.field.") + key, form);
        m_fields.append({entry, member});
        // Captures by value, because the parameters of the helper are gone by the time text
        // changes.
        connect(entry, &InkField::textChanged, this, [this, member](const QString& text) {
            m_dossier.*member = text;
            edited();
        });
        return entry;
    };
    column->addWidget(field(QStringLiteral("Name"),
                            protagonist ? QStringLiteral("Optional") : QStringLiteral("Their name"), std::nullopt,
                            QStringLiteral("name"), &Seed::name));

    auto* pronouns = new QWidget(form);
    auto* pronounStack = new QVBoxLayout(pronouns);
    pronounStack->setContentsMargins(0, 0, 0, 0);
    pronounStack->setSpacing(Spacing::snug);
    pronounStack->addWidget(new SectionLabel(
        protagonist ? QStringLiteral("Pronouns \u00B7 needed") : QStringLiteral("Pronouns"), Ink::muted, pronouns));
    auto* chipArea = new QWidget(pronouns);
    auto* chips = new WrapRow(6, 6, chipArea);
    chips->setContentsMargins(0, 0, 0, 0);
    auto* pronounGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, chipArea);
    // Chips are appended in the order of Cast::pronounOptions, and refresh() pairs m_chips[i] with
    // pronounOptions[i]. Skipping or reordering one here would light the wrong chip.
    for (const QString& option : Cast::pronounOptions) {
        auto* chip = new SelectChip({.title = option}, chipArea);
        chip->setObjectName(QStringLiteral("cast.pronouns.") + option);
        // The tap does not decide the chip's state. tappedPronouns() works out the new value from
        // the current one, the option and the kind of member, and refresh() then sets the chips
        // from that value.
        connect(chip, &QAbstractButton::clicked, this, [this, option] {
            m_dossier.pronouns = Cast::tappedPronouns(m_dossier.pronouns, option, m_editing.target);
            edited();
            refresh();
        });
        chips->addWidget(chip);
        pronounGroup->add(chip);
        m_chips.append(chip);
    }
    pronounStack->addWidget(chipArea);
    column->addWidget(pronouns);

    column->addWidget(new FieldPair(
        field(QStringLiteral("Age"), QStringLiteral("late twenties"), std::nullopt, QStringLiteral("age"), &Seed::age),
        field(QStringLiteral("Role"), QStringLiteral("the one who stayed"), std::nullopt, QStringLiteral("role"),
              &Seed::role),
        form));
    column->addWidget(field(QStringLiteral("Appearance"), QStringLiteral("Tall, grey coat, broken nose"),
                            LineRange{2, 5}, QStringLiteral("appearance"), &Seed::appearance));
    column->addWidget(field(QStringLiteral("Nature"), QStringLiteral("Loyal, talks too much"), LineRange{2, 5},
                            QStringLiteral("nature"), &Seed::nature));
    column->addWidget(field(QStringLiteral("History"), QStringLiteral("Grew up with you"), LineRange{2, 5},
                            QStringLiteral("history"), &Seed::history));
    column->addWidget(new FieldPair(
        field(QStringLiteral("Wants"), QStringLiteral("To be trusted"), std::nullopt, QStringLiteral("desire"),
              &Seed::desire),
        field(QStringLiteral("Fears"), QStringLiteral("Being left behind"), std::nullopt, QStringLiteral("fear"),
              &Seed::fear),
        form));

    m_secrets = new TokenEditor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true, {}, form);
    // The signal carries the whole list, so the secrets are replaced outright and a removed token
    // needs no handling of its own.
    connect(m_secrets, &TokenEditor::tokensChanged, this, [this](const QStringList& tokens) {
        m_dossier.secrets = tokens;
        edited();
    });
    column->addWidget(m_secrets);

    auto* voice = new QWidget;
    auto* voiceStack = new QVBoxLayout(voice);
    voiceStack->setContentsMargins(0, 6, 0, 0);
    voiceStack->setSpacing(Spacing::group);
    using Voice = Domain::VoiceProfile;
    const std::tuple<QString, QString, QString Voice::*> voiceFields[] = {
        {QStringLiteral("Cadence"), QStringLiteral("Short sentences"), &Voice::cadence},
        {QStringLiteral("Diction"), QStringLiteral("Plain words"), &Voice::diction},
        {QStringLiteral("Figures"), QStringLiteral("Sailing terms"), &Voice::figurativeLanguage},
        {QStringLiteral("Humour"), QStringLiteral("Dry"), &Voice::humor},
        {QStringLiteral("Gives away"), QStringLiteral("Softens when tired"), &Voice::emotionalLeakage},
        {QStringLiteral("In a fight"), QStringLiteral("Goes quiet"), &Voice::conflictStyle}};
    // These work like the fields above but point into the nested voice profile. They also call
    // refresh(), since the summary of the folded section depends on whether any of the voice is
    // written.
    for (const auto& [label, prompt, member] : voiceFields) {
        auto* entry = new InkField(label, prompt, std::nullopt, std::nullopt, voice);
        m_voiceFields.append({entry, member});
        connect(entry, &InkField::textChanged, this, [this, member](const QString& text) {
            m_dossier.voice.*member = text;
            edited();
            refresh();
        });
        voiceStack->addWidget(entry);
    }
    m_voice = new Disclosure(QStringLiteral("How they talk"), QString(), false, voice, form);
    column->addWidget(m_voice);

    column->addWidget(
        wrapped(new InkLabel(QStringLiteral("The change applies from the next passage."),
                             Fonts::ui(TypeScale::note), Ink::muted, form)));
    m_error = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::note), Tint::danger, form));
    m_error->setObjectName(QStringLiteral("cast.error"));
    m_error->hide();
    column->addWidget(m_error);
    // The host's own words of a failed save, folded under the reader's.
    m_errorDetail = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted));
    m_errorDetail->setObjectName(QStringLiteral("cast.error.detail"));
    m_errorDetailBox = new Disclosure(QStringLiteral("Details"), std::nullopt, false, m_errorDetail, form);
    m_errorDetailBox->hide();
    column->addWidget(m_errorDetailBox);
    m_recoveredLine = wrapped(new InkLabel(QStringLiteral("Recovered your unsaved edits. They are not saved yet."),
                                           Fonts::ui(TypeScale::note), Tint::success, form));
    m_recoveredLine->setObjectName(QStringLiteral("cast.recovered"));
    m_recoveredLine->hide();
    column->addWidget(m_recoveredLine);
    // A companion being added has no host copy: what can appear meanwhile
    // is the same companion, added in another window.
    m_theirs = new ChangedElsewhere(
        Cast::isNewCompanion(m_editing.target)
            ? ChangedElsewhere::Args{.identifier = QStringLiteral("cast.theirs"),
                                     .line = QStringLiteral(
                                         "A companion of this name was added elsewhere since you opened this. It reads:"),
                                     .textName = QStringLiteral("The companion now"),
                                     .take = QStringLiteral("Use this companion"),
                                     .keep = QStringLiteral("or save yours as another companion.")}
            : ChangedElsewhere::Args{.identifier = QStringLiteral("cast.theirs"),
                                     .line = QStringLiteral(
                                         "This character was changed elsewhere since you opened it. It now reads:"),
                                     .textName = QStringLiteral("The character now"),
                                     .take = QStringLiteral("Use this version"),
                                     .keep = QStringLiteral("or save yours over it.")},
        form);
    column->addWidget(m_theirs);
    // Puts the other version in place of the reader's edits. showDossier() silences edited() while
    // it fills the inputs, so the recovery copy has to be told of the change explicitly; otherwise
    // it would go on holding the replaced edits.
    connect(m_theirs, &ChangedElsewhere::taken, this, [this] {
        if (m_elsewhere)
            showDossier(*m_elsewhere);
        m_copy->changed();
        refresh();
    });
    column->addStretch(1);
    // Only the form scrolls. The bar sits in the outer layout above it, so Cancel and Save stay in
    // view on a long form.
    whole->addWidget(new ScrollPane(form, Clock::system(), this), 1);

    // Does nothing while a save is under way, since its answer decides whether the sheet closes.
    // Otherwise unsaved edits lead to a question, and an unchanged dossier closes at once.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_checking || m_store.isBusy(StoryStore::Busy::cast))
            return;
        if (isChanged()) {
            askBeforeClosing();
            return;
        }
        if (m_sheet)
            m_sheet->done(QDialog::Rejected);
    });
    connect(m_save, &QAbstractButton::clicked, this, &CastEditorView::save);
    // The store's busy flag is part of what refresh() reads, so a change in it must lock or unlock
    // the form again.
    connect(&store, &StoryStore::busyChanged, this, &CastEditorView::refresh);

    // Taken once, here. Recovery copies and the story reads in send() use this id from now on,
    // whichever story the store has open later. Without a story it stays empty, and then no copy
    // is read or kept.
    if (m_store.story())
        m_storyID = m_store.story()->id;
    m_copy = new RecoveryCopy(
        m_store.clock(),
        [this](RecoveryCopy::Told told) {
            // Before load() the dossier is still blank, and writing it would replace a kept copy
            // with nothing.
            if (m_storyID.isEmpty() || !m_loaded)
                return false;
            // The key is worked out at each write, so once send() turns a removed companion into a
            // new one, the next copy lands under the new identity. The opened dossier is kept
            // beside the edits so that load() can tell whether the member has changed since.
            return m_store.draftStore().keep(m_store.draftIdentity(), m_storyID,
                                             DraftEditor::castMember(m_session.identity()),
                                             CastDraft{.dossier = m_dossier, .opened = opened()},
                                             std::move(told));
        },
        this);
    // Going off screen without a successful save keeps the edits as they stand.
    if (sheet)
        connect(sheet, &QDialog::finished, this, [this] {
            if (!m_savedOK)
                m_copy->flush();
        });
    refresh();
}

// An editor taken down without closing (its window went) keeps what was typed last.
CastEditorView::~CastEditorView()
{
    // m_copy is a child of this widget, and Qt deletes children only after this body and the
    // members' destructors have run, so both it and the dossier it writes are still there.
    if (!m_savedOK)
        m_copy->flush();
}

// Compares with the version last seen on the host, not with the first one shown: after another
// version has been seen, the measure moves with it. Before load() nothing counts as changed.
bool CastEditorView::isChanged() const
{
    return m_loaded && m_session.isChanged(m_dossier);
}

// Ignores what the inputs report while showDossier() fills them, so that showing a dossier does
// not count as typing.
void CastEditorView::edited()
{
    if (m_loaded && !m_showing)
        m_copy->changed();
}

QString CastEditorView::title() const
{
    return Cast::editorTitle(m_editing.target);
}

void CastEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

// The session comes first, because both the key of the recovery copy and opened() are taken from
// it. Then a kept copy is looked for, the chosen dossier is shown, and only after that does the
// editor count as loaded.
void CastEditorView::load()
{
    // Only the first showing copies the dossier; later ones keep the edits.
    if (m_loaded)
        return;
    m_session = EditSession<Domain::CharacterSeed>(Cast::memberIdentity(m_editing.target, m_editing.dossier),
                                                   m_editing.dossier, Cast::sameDossier);
    // The baseline for a companion being added: send() compares the story's later list with this
    // one to tell what appeared in the meantime.
    if (Cast::isNewCompanion(m_editing.target) && m_store.story())
        m_companionsOpened = m_store.story()->seed.companions;
    Domain::CharacterSeed dossier = m_editing.dossier;
    std::optional<CastDraft> copy;
    if (!m_storyID.isEmpty()) {
        const QString key = DraftEditor::castMember(m_session.identity());
        copy = m_store.draftStore().read<CastDraft>(m_store.draftIdentity(), m_storyID, key);
        // A copy kept by the member's place in the list, as earlier versions
        // kept them, is taken only when it was made on this same member: one
        // made on whoever stood there before never comes back here.
        const QString byPlace = DraftEditor::castMember(m_editing.id());
        if (!copy && byPlace != key) {
            const std::optional<CastDraft> old =
                m_store.draftStore().read<CastDraft>(m_store.draftIdentity(), m_storyID, byPlace);
            // The dossier the old copy was edited from proves whose it is. The place alone would
            // not, since a removal shifts the members after it.
            if (old && Cast::memberIdentity(m_editing.target, old->opened) == m_session.identity()) {
                copy = old;
                // The edits move over to the identity key with writeNow() below, so the entry kept
                // by place is no longer needed.
                m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, byPlace);
            }
        }
    }
    // A copy equal to the member as it stands holds no edits, so it is neither shown nor announced
    // as recovered.
    if (copy && !Cast::sameDossier(copy->dossier, opened())) {
        dossier = copy->dossier;
        m_recovered = true;
        // Edited from an older version of the member: that one is not saved
        // over unseen either.
        if (!Cast::sameDossier(copy->opened, opened())) {
            // For example, the copy was begun when the age read "20", the reader typed "25", and
            // the member now reads "30": the form shows "25" and the panel offers the version with
            // "30".
            m_elsewhere = opened();
            m_theirs->setOther(Cast::dossierText(opened()));
        }
    }
    showDossier(dossier);
    // Set after showDossier() and before writeNow(): the copy's writer refuses to write until this
    // is true.
    m_loaded = true;
    m_recoveredLine->setVisible(m_recovered);
    // The copy exists from the first showing on.
    m_copy->writeNow();
    refresh();
}

// Fills every input and makes the given dossier the one being edited. It does not touch m_session,
// so what counts as changed is still measured against the version last seen.
void CastEditorView::showDossier(const Domain::CharacterSeed& dossier)
{
    m_showing = true;
    for (const auto& [entry, member] : m_fields)
        entry->setText(dossier.*member);
    for (const auto& [entry, member] : m_voiceFields)
        entry->setText(dossier.voice.*member);
    m_secrets->setTokens(dossier.secrets);
    // Assigned whole after the inputs are filled. Their signals write single members on the way,
    // and this also brings over what has no text input, such as the pronouns.
    m_dossier = dossier;
    m_showing = false;
    refresh();
}

// Brings the widgets in line with the current state and leaves the dossier as it is, so it can be
// called after any change. Code that sets m_checking must call it for the lock to show.
void CastEditorView::refresh()
{
    // Pronouns that match none of the options leave all chips off.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_dossier.pronouns == Cast::pronounOptions[i]);
    m_voice->setSummary(Cast::voiceWritten(m_dossier.voice) ? QStringLiteral("written") : QString());
    // Two flags, because a save has two kinds of waiting: m_checking covers the story reads made
    // by send(), and the store's flag covers the cast change itself.
    const bool saving = m_checking || m_store.isBusy(StoryStore::Busy::cast);
    m_save->setText(saving ? QStringLiteral("Saving") : QStringLiteral("Save"));
    m_save->setEnabled(!saving);
    // The character goes out as it stood when Save was pressed, and the
    // answer closes the sheet: nothing is typed meanwhile that it would lose.
    for (const auto& [entry, member] : m_fields)
        entry->setEnabled(!saving);
    for (const auto& [entry, member] : m_voiceFields)
        entry->setEnabled(!saving);
    for (SelectChip* chip : std::as_const(m_chips))
        chip->setEnabled(!saving);
    m_secrets->setEnabled(!saving);
}

// An empty problem clears the line and hides the details, whatever detail is passed. A real one is
// scrolled into view, since the line stands near the foot of a long form.
void CastEditorView::setProblem(QString problem, QString detail)
{
    m_problem = std::move(problem);
    ProblemVoice::show(m_error, m_problem);
    m_errorDetail->setText(detail);
    m_errorDetailBox->setVisible(!m_problem.isEmpty() && !detail.isEmpty());
    if (!m_problem.isEmpty())
        revealInScroll(m_error);
}

void CastEditorView::save()
{
    // Keeps a second Save from starting another send() while the first is waiting.
    if (m_checking || m_store.isBusy(StoryStore::Busy::cast))
        return;
    std::optional<qint64> revision;
    if (m_store.story())
        revision = m_store.story()->revision;
    // A trial run: an incomplete dossier is refused here without asking the host. The request
    // itself is not used, because send() builds its own once it knows the member's current place
    // and the story's current revision.
    Cast::EditorSave outcome = Cast::editorSave(m_editing.target, m_dossier, revision);
    if (!outcome.request) {
        setProblem(outcome.problem);
        return;
    }
    setProblem(QString());
    // The task is not awaited. It runs on from the event loop by itself, which is why send() has
    // to check that the editor still exists.
    send();
}

void CastEditorView::askBeforeClosing()
{
    // One question at a time: the pointer clears itself when the box is deleted, and after that
    // Cancel can ask again.
    if (m_closeQuestion)
        return;
    m_closeQuestion = askCloseWithoutSaving(this, QStringLiteral("cast.close"), title(), [this] {
        // Closing this way still emits finished, so the recovery copy is flushed and the edits can
        // be given back next time.
        if (m_sheet)
            m_sheet->done(QDialog::Rejected);
    });
}

// Works in stages: read the story, find the member, settle which case applies, send, and after a
// failure read once more to see whether the change arrived after all. Cases that need the reader's
// decision end the coroutine, and the next Save starts again from the top with what was learned.
QCoro::Task<> CastEditorView::send()
{
    // Each wait returns to the event loop, where the editor or the store can be destroyed. These
    // pointers then read null, and members may be touched only after testing them.
    QPointer<CastEditorView> self(this);
    QPointer<StoryStore> store(&m_store);
    const QString failed = QStringLiteral("The change could not be saved. Your edits are still here.");
    m_checking = true;
    refresh();
    // The story as the host holds it now: the member may have been changed
    // in another window since this editor opened.
    std::optional<Domain::Story> now;
    const std::shared_ptr<StoryClientApi> client = sessionClient(*store);
    // Named, so no temporary of the call lives across the wait. A refused
    // key signs the reader out, as the change itself would have.
    QCoro::Task<std::optional<HostAPI::TurnPageResponse>> pageCall =
        runHostCall(HostCall::Ticket(), client->storyPage(m_storyID, CancelToken()), {.store = store.data()});
    const std::optional<HostAPI::TurnPageResponse> page = co_await std::move(pageCall);
    if (page)
        now = page->story;
    if (!self || !store)
        co_return;
    m_checking = false;
    // Without the current story there is no telling whether the member changed, so nothing is sent
    // and the edits stay in the form.
    if (!now) {
        setProblem(failed);
        refresh();
        co_return;
    }
    // Found by identity: a companion removed elsewhere leaves its place to
    // another, who is never taken for this one.
    const Cast::MemberNow member = Cast::memberNow(*now, m_editing.target, opened(), m_dossier);
    std::optional<Domain::CharacterSeed> theirs = member.dossier;
    // Only a member that lives in a list can be found missing. For the other kinds, and for a
    // companion not yet added, an empty result leaves the finding at unchanged instead of removed.
    const bool placed = std::holds_alternative<CastEditing::Companion>(m_editing.target)
                        || std::holds_alternative<CastEditing::Other>(m_editing.target);
    HostCopy::Now found = HostCopy::Now::unchanged;
    if (theirs || (placed && !Cast::isNewCompanion(m_editing.target)))
        found = m_session.beforeSave(theirs, m_dossier);
    // If a companion was opened at place 2 and one before it has since been removed, it now stands
    // at 1. The target is moved to 1 here, before editorSave() below builds the request from it.
    if (member.position) {
        // The save goes to where the member stands now.
        if (auto* companion = std::get_if<CastEditing::Companion>(&m_editing.target))
            companion->position = member.position;
        else if (auto* other = std::get_if<CastEditing::Other>(&m_editing.target))
            other->position = *member.position;
    }
    if (Cast::isNewCompanion(m_editing.target)) {
        const Cast::NewCompanionNow added =
            Cast::newCompanionNow(m_companionsOpened, m_companionsSeen, now->seed.companions, m_dossier);
        if (added.found == Cast::NewCompanionNow::Found::readersOwn) {
            found = HostCopy::Now::readersOwn;
        } else if (added.found == Cast::NewCompanionNow::Found::madeElsewhere) {
            found = HostCopy::Now::changedElsewhere;
            // The changedElsewhere branch below reads theirs, which for a new companion is filled
            // from here.
            theirs = added.theirs;
            // Seen now: a second Save adds the reader's as another companion.
            m_companionsSeen.append(*theirs);
        }
    }
    if (found == HostCopy::Now::removed) {
        // Nothing of it to save over; a companion's edits can still be added
        // as a new companion, by a second Save.
        const bool companion = std::holds_alternative<CastEditing::Companion>(m_editing.target);
        if (companion) {
            // Taken before the session is replaced. Afterwards the same expression would give the
            // new key, and the old copy would be left behind.
            const QString oldKey = DraftEditor::castMember(m_session.identity());
            m_editing.target = CastEditing::Companion{};
            // The baseline moves to the list just read, so the next Save counts only companions
            // that appear after this point.
            m_companionsOpened = now->seed.companions;
            m_session = EditSession<Domain::CharacterSeed>(QStringLiteral("companion-new"), opened(), Cast::sameDossier);
            store->draftStore().remove(store->draftIdentity(), m_storyID, oldKey);
            m_copy->writeNow();
        }
        // The version on offer, if there was one, no longer exists on the host, so the panel is
        // emptied.
        m_elsewhere.reset();
        m_theirs->setOther(std::nullopt);
        setProblem(companion ? QStringLiteral("This companion was removed elsewhere. Your edits are still here; "
                                              "Save adds them as a new companion.")
                             : QStringLiteral("This character was removed elsewhere. Your edits are still here."));
        refresh();
        co_return;
    }
    if (found == HostCopy::Now::changedElsewhere) {
        // Seen now: a second Save saves over it, as the reader chooses.
        m_session.seen(*theirs);
        m_elsewhere = theirs;
        m_theirs->setOther(Cast::dossierText(*theirs));
        // Written at once, so that the copy on disk carries the newly seen version as the one the
        // edits are based on.
        m_copy->writeNow();
        refresh();
        revealInScroll(m_theirs);
        co_return;
    }
    bool saved = true;
    if (found == HostCopy::Now::readersOwn) {
        // A save the host took whose answer never came: nothing left to send.
        co_await store->refreshStory();
    } else {
        // Built again with the revision and place just read; those used by the check in save() may
        // be out of date by now.
        Cast::EditorSave outcome = Cast::editorSave(m_editing.target, m_dossier, now->revision);
        if (!outcome.request) {
            setProblem(outcome.problem);
            refresh();
            co_return;
        }
        // What actually goes out, kept so that the check after a failure compares the host's
        // member with this and not with the form.
        const Domain::CharacterSeed sent = m_dossier;
        // The store may already hold an older failure. Comparing ids tells them apart: if it was 4
        // before and is still 4, the message is not about this change; if it is now 5, it is.
        const std::optional<Store::Trouble> before = store->lastFailure();
        saved = co_await store->updateCast(std::move(*outcome.request));
        if (!self || !store)
            co_return;
        // Told here, once: the reader behind the sheet shows no banner of it.
        std::optional<QString> told;
        if (!saved && store->lastFailure() && (!before || before->id() != store->lastFailure()->id())) {
            told = store->lastFailure()->message;
            store->clearLastFailure();
        }
        if (!saved) {
            // The answer failed or never came: the host may hold the member
            // as sent all the same, and then it is the reader's own save, not
            // to be sent a second time.
            m_checking = true;
            refresh();
            QCoro::Task<std::optional<HostAPI::TurnPageResponse>> againCall = runHostCall(
                HostCall::Ticket(), sessionClient(*store)->storyPage(m_storyID, CancelToken()), {.store = store.data()});
            const std::optional<HostAPI::TurnPageResponse> again = co_await std::move(againCall);
            if (!self || !store)
                co_return;
            m_checking = false;
            if (again && again->story) {
                // A new companion has no member of its own to look up, so the list is searched for
                // one that matches what was sent. An existing member is found by identity and
                // compared.
                if (Cast::isNewCompanion(m_editing.target)) {
                    saved = Cast::newCompanionNow(m_companionsOpened, m_companionsSeen, again->story->seed.companions, sent)
                                .found
                            == Cast::NewCompanionNow::Found::readersOwn;
                } else {
                    const Cast::MemberNow member = Cast::memberNow(*again->story, m_editing.target, opened(), sent);
                    saved = m_session.tookSent(member.dossier, sent);
                }
            }
            if (saved) {
                // The failed answer brought no updated story, so it is fetched before the sheet
                // closes over it.
                co_await store->refreshStory();
                if (!self || !store)
                    co_return;
            } else if (told) {
                // The general line comes first and the store's own message goes into the folded
                // details.
                setProblem(failed, *told);
                refresh();
                co_return;
            }
        }
    }
    // Also covers the wait for refreshStory() in the branch that had nothing left to send.
    if (!self)
        co_return;
    if (saved) {
        // No copy written after this one goes: a pending one would bring the edits back.
        m_savedOK = true;
        m_copy->drop();
        if (store)
            store->draftStore().remove(store->draftIdentity(), m_storyID, DraftEditor::castMember(m_session.identity()));
        // Comes last, because done() emits finished, and the handler there would flush the copy
        // again if m_savedOK were not yet set.
        if (m_sheet)
            m_sheet->done(QDialog::Accepted);
        co_return;
    }
    // Reached when the change failed and the store left no new message to show as details.
    setProblem(failed);
}
