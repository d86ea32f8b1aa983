#include "studio/draftstudioview.h"

#include "common/plainmessagebox.h"
#include "common/smallspinner.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "fonts.h"
#include "inklabel.h"
#include "notice.h"
#include "scrollpane.h"
#include "sheetbar.h"
#include "sheets/sheet.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/archetypepickerview.h"
#include "studio/kindpicker.h"
#include "studio/moreoptions.h"
#include "studio/premiseblock.h"
#include "studio/sparkrail.h"
#include "studio/studiofooter.h"
#include "studio/studiooperations.h"
#include "studio/writeformeblock.h"
#include "studio/youblock.h"
#include "studio/youpickers.h"
#include "studiofield.h"
#include "theme.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

DraftStudioView::DraftStudioView(DraftStudioArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_store(*m_args.store)
{
    setObjectName(QStringLiteral("studio"));
    setWindowTitle(tr("New story"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto* preparing = new QWidget(this);
    auto* centre = new QVBoxLayout(preparing);
    auto* spinner = new SmallSpinner(Ink::muted, preparing, tr("Preparing the studio"));
    spinner->setObjectName(QStringLiteral("studio.preparing"));
    centre->addStretch(1);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    centre->addStretch(1);
    m_stack->addWidget(preparing);

    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // A session that ends (a refused key, a sign-out) closes the studio: what
    // the reader typed since the last save is kept first, under the identity
    // it belongs to, for the same reader's next visit.
    connect(&m_store, &StoryStore::sessionEnding, this, [this] {
        if (m_draft)
            StudioOperations::save(m_store, *m_draft);
    });
    open();
}

DraftStudioView::~DraftStudioView()
{
    // Taken down another way than by Cancel (its window closed, say): what
    // the reader typed stays all the same.
    if (m_copy)
        m_copy->flush();
    // A fill still running holds the draft on; the studio's widgets go now.
    if (m_draft)
        disconnect(m_draft.get(), nullptr, this, nullptr);
}

QCoro::Task<> DraftStudioView::open()
{
    const QPointer<DraftStudioView> self(this);
    StoryStore& store = m_store;
    auto draft = std::make_shared<StoryDraft>(*m_args.content);
    // The newest saved copy for this reader: the one saved in this run if
    // any, else the file. The store's own copy may be older than either.
    if (const auto copy = store.draftStore().read<StoryDraftRecovery>(store.draftIdentity(), QString(),
                                                                      DraftEditor::creation))
        draft->restore(*copy);
    store.setCreationDraft(draft.get());
    StudioOperations::save(store, *draft);
    draft->onChange = [store = QPointer<StoryStore>(&store), raw = draft.get()] {
        if (store)
            StudioOperations::save(*store, *raw);
    };

    co_await store.loadWorldThemes();
    if (!self)
        co_return;
    draft->adopt(store.worldThemes());

    const std::optional<StoryStore::StarterIdea> idea = store.creationIdea();
    store.setCreationIdea(std::nullopt);
    if (idea) {
        if (const auto theme = store.worldTheme(idea->worldTheme))
            draft->choose(*theme);
        if (!idea->worldSetting.isEmpty())
            draft->setWorldSetting(idea->worldSetting);
        draft->setPremise(idea->premise);
        if (draft->onChange)
            draft->onChange();
    }
    m_draft = std::move(draft);
    // Writes nothing once the draft became a story or another studio took
    // over: the save asks the store whose draft this is.
    m_copy = new RecoveryCopy(
        store.clock(),
        [this](RecoveryCopy::Told told) { return StudioOperations::keep(m_store, *m_draft, std::move(told)); },
        this);
    watchEdits(m_draft.get());
    showStudio();
}

void DraftStudioView::showStudio()
{
    StoryDraft* draft = m_draft.get();
    const StudioContext context{.store = &m_store,
                                .draft = draft,
                                .sparks = m_args.sparks,
                                .write = [this](QList<HostAPI::DraftField> fields) { write(std::move(fields)); },
                                .content = m_args.content,
                                .developer = m_args.developer,
                                .pickVoice = [this](StoryDraft::Character character) { pickVoice(std::move(character)); }};

    auto* editing = new QWidget(this);
    auto* page = new QVBoxLayout(editing);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The column: at most 680 wide, else 36 narrower than the sheet, centred.
    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(18, 18, 18, 28);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("studio.column"));
    column->setMaximumWidth(680);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::part);

    m_column->addWidget(wrapped(
        new InkLabel(tr("Pick an idea or write your own, then start. Everything else is optional."),
                     Fonts::ui(TypeScale::body), Ink::muted, column)));
    m_kind = new KindPicker(context, column);
    m_column->addWidget(m_kind);
    m_premise = new PremiseBlock(context, m_args.pasteboard, column);
    m_column->addWidget(m_premise);
    m_sparkRail = new SparkRail(context, column);
    m_column->addWidget(m_sparkRail);
    m_writeForMe = new WriteForMeBlock(context, column);
    m_column->addWidget(m_writeForMe);
    m_you = new YouBlock(context, column);
    m_column->addWidget(m_you);
    m_more = new MoreOptions(context, column);
    m_column->addWidget(m_more);
    m_column->addStretch(1);

    // The sheet's bar, as every sheet wears it: Cancel, the title, Begin.
    // The footer under the column keeps the message of what is missing.
    auto* bar = new SheetBar({.title = tr("New story")}, editing);
    bar->setObjectName(QStringLiteral("create.bar"));
    page->addWidget(bar);
    auto* scroll = new ScrollPane(content, Clock::system(), editing);
    scroll->setObjectName(QStringLiteral("studio.scroll"));
    page->addWidget(scroll, 1);
    page->addWidget(new Rule(0, editing));
    m_footer = new StudioFooter(m_store, *draft, editing);
    page->addWidget(m_footer);
    bar->addLeading(m_footer->cancelButton());
    bar->addTrailing(m_footer->beginButton());

    connect(m_footer, &StudioFooter::cancelRequested, this, &DraftStudioView::dismiss);
    connect(m_footer, &StudioFooter::focusRequested, this, [this] { focusAnswer(missingAnswer()); });
    connect(m_footer, &StudioFooter::beginRequested, this, &DraftStudioView::requestBegin);
    connect(&m_store, &StoryStore::lastFailureChanged, this, &DraftStudioView::refreshFailure);
    // Begin takes its mark off or forgets the draft only once the store's
    // creation has ended: the mark is read again after that.
    connect(&m_store, &StoryStore::busyChanged, this, &DraftStudioView::refreshSent, Qt::QueuedConnection);
    connect(&m_store, &StoryStore::libraryChanged, this, &DraftStudioView::refreshSent);
    // The mark speaks of the idea that was sent: an edited idea takes its line away.
    connect(draft, &StoryDraft::premiseChanged, this, &DraftStudioView::refreshSent);
    connect(draft, &StoryDraft::worldThemeChanged, this, &DraftStudioView::offerIdeas);
    connect(draft, &StoryDraft::worldSettingChanged, this, &DraftStudioView::offerIdeas);

    m_stack->addWidget(editing);
    m_stack->setCurrentWidget(editing);
    watchChoices();
    refreshFailure();
    refreshSent();
    offerIdeas();
    // A draft sent without an answer: the library tells whether its story was made.
    if (sentMark() && !m_store.isBusy(StoryStore::Busy::creating))
        m_store.refreshLibrary();
    // At once, not after a turn of the loop: the page is new, so any focus in
    // it is Qt's own pick, and a window that activates before that turn
    // gives the keyboard to the first chip unless the idea is already its
    // focus. In a window not yet active this only marks the idea for it.
    m_premise->focusTarget()->setFocus(Qt::OtherFocusReason);
}

void DraftStudioView::focusIdea()
{
    // The studio opens in the story idea, where the reader starts, not on
    // the scroll area around it; once the sheet has taken the focus.
    QTimer::singleShot(0, this, [self = QPointer<DraftStudioView>(this)] {
        if (!self || !self->m_premise || !self->isVisible())
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !self->isAncestorOf(focus) || qobject_cast<QAbstractScrollArea*>(focus) == focus)
            self->m_premise->focusTarget()->setFocus(Qt::OtherFocusReason);
    });
}

void DraftStudioView::watchChoices()
{
    // Whatever the reader chooses reaches the copy at once, so a crash loses
    // no choice: besides the blocks' own saves, the pronouns, the voices, the
    // tone sliders and the picture switches save here. Typing reaches it
    // after a pause (`watchEdits`).
    StoryDraft* draft = m_draft.get();
    for (auto signal : {&StoryDraft::controlsChanged, &StoryDraft::visualsEnabledChanged,
                        &StoryDraft::autoIllustrateChanged}) {
        connect(draft, signal, this, [draft] {
            if (draft->onChange)
                draft->onChange();
        });
    }
    connect(draft, &StoryDraft::protagonistChanged, this, &DraftStudioView::watchCharacters);
    connect(draft, &StoryDraft::companionsChanged, this, &DraftStudioView::watchCharacters);
    watchCharacters();
}

void DraftStudioView::watchCharacters()
{
    for (const QMetaObject::Connection& watch : std::as_const(m_characterWatches))
        disconnect(watch);
    m_characterWatches.clear();
    StoryDraft* draft = m_draft.get();
    const auto save = [draft] {
        if (draft->onChange)
            draft->onChange();
    };
    QList<StoryDraft::Character> characters{draft->protagonist()};
    characters.append(draft->companions());
    for (const StoryDraft::Character& character : characters) {
        watchEdits(character.get(), &m_characterWatches);
        m_characterWatches.append(
            connect(character.get(), &CharacterDraft::pronounsChanged, this, save));
        m_characterWatches.append(
            connect(character.get(), &CharacterDraft::archetypeIDsChanged, this, save));
    }
}

void DraftStudioView::watchEdits(QObject* source, QList<QMetaObject::Connection>* into)
{
    // Typing saves nothing at once (a copy per keystroke would be a write
    // per keystroke): each change of any field is noted, and the copy is
    // written after a pause, as the other editors' copies are.
    const QMetaMethod note = staticMetaObject.method(staticMetaObject.indexOfSlot("noteEdit()"));
    const QMetaObject* meta = source->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || method.parameterCount() != 0)
            continue;
        const QMetaObject::Connection watch = connect(source, method, this, note);
        if (into)
            into->append(watch);
    }
}

void DraftStudioView::noteEdit()
{
    if (m_copy)
        m_copy->changed();
}

void DraftStudioView::pickVoice(StoryDraft::Character character)
{
    // One sheet at a time; the picker edits the character in place and the
    // studio saves nothing when it closes.
    if ((m_voiceSheet && m_voiceSheet->isVisible()) || !character || !m_args.content)
        return;
    auto* dialog = new Sheet(
        {.title = tr("Voice"), .frame = sheetFrame(QSize(560, 560), QSize(380, 320), std::nullopt)},
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QDialog> guard(dialog);
    dialog->setContent(new ArchetypePickerView(
        *m_args.content, std::move(character),
        [guard] {
            if (guard)
                guard->close();
        },
        dialog));
    // Escape hides a dialog without closing it: it goes either way.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    m_voiceSheet = dialog;
    dialog->open();
}

void DraftStudioView::offerIdeas()
{
    if (!m_draft || !m_args.sparks)
        return;
    const std::optional<HostAPI::WorldTheme> theme = m_store.worldTheme(m_draft->worldTheme());
    if (!theme)
        return;
    const std::optional<HostAPI::WorldSetting> setting = theme->setting(m_draft->worldSetting());
    const QStringList ideas = setting && !setting->primers.isEmpty() ? setting->primers : theme->sparks;
    m_args.sparks->offer(ideas, theme->id + u'/' + m_draft->worldSetting());
}

void DraftStudioView::refreshFailure()
{
    if (m_failure) {
        // Its own button may be what cleared the trouble.
        m_failure->hide();
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    if (m_fills > 0 && m_store.lastFailure()) {
        // A fill of this studio failed: told here, and taken out of the store's
        // trouble so that the reader behind the sheet does not tell it again.
        m_fillFailure = m_store.lastFailure();
        m_store.clearLastFailure();
        return;
    }
    const std::optional<StoryStore::Trouble> trouble = m_store.lastFailure() ? m_store.lastFailure() : m_fillFailure;
    if (!trouble || !m_column)
        return;
    const bool needsPlan = trouble->needsPlan;
    m_failure = new Notice({.kind = needsPlan ? Notice::Kind::info : Notice::Kind::trouble,
                            .message = trouble->message,
                            .detail = trouble->suggestion,
                            .actionTitle = needsPlan ? tr("See plans") : tr("Dismiss"),
                            .action =
                                [this, needsPlan] {
                                    if (std::exchange(m_fillFailure, std::nullopt) && !m_store.lastFailure())
                                        refreshFailure();
                                    m_store.clearLastFailure();
                                    m_store.clearLastFailedOrigin();
                                    if (needsPlan)
                                        showPlans();
                                }},
                           m_column->parentWidget());
    m_failure->setObjectName(QStringLiteral("create.failure"));
    m_column->insertWidget(0, m_failure);
    // A failure is reported where the reader sees it, however far down they are.
    revealInScroll(m_failure);
}

void DraftStudioView::refreshSent()
{
    const std::optional<StudioOperations::SentMark> sent = sentMark();
    const bool shows = sent && m_column && !m_store.isBusy(StoryStore::Busy::creating);
    // The newest story of the library with this draft's idea, made since it was sent
    // (a few minutes' leeway for a clock that differs from the host's).
    const HostAPI::StorySummary* made = nullptr;
    if (shows) {
        const QString premise = m_draft->premise().trimmed();
        const QDateTime since = sent->sentAt.addSecs(-10 * 60);
        for (const HostAPI::StorySummary& story : m_store.library()) {
            if (story.premise.trimmed() != premise || !story.createdAt.isValid() || story.createdAt < since)
                continue;
            if (!made || story.createdAt > made->createdAt)
                made = &story;
        }
    }
    const QString key = !shows ? QString() : made ? made->id : QStringLiteral("\n");
    if (key == m_sentShown)
        return;
    m_sentShown = key;
    if (m_sent) {
        m_sent->hide();
        m_sent->deleteLater();
        m_sent = nullptr;
    }
    if (!shows)
        return;
    NoticeArgs args{.kind = Notice::Kind::info, .message = tr("A story may already have been made from this draft.")};
    if (made) {
        const QString what = made->title.trimmed().isEmpty()
                                 ? tr("A story with this idea")
                                 : tr("\u201C%1\u201D").arg(made->title.trimmed());
        args.detail = tr("%1 was made after this draft was sent. Open it, or begin again to make another.").arg(what);
        args.actionTitle = tr("Open it");
        args.action = [this, id = made->id] { openMadeStory(id); };
    } else {
        args.detail = tr("It was sent, and no answer came back. Look for it in your library before you begin again.");
    }
    m_sent = new Notice(std::move(args), m_column->parentWidget());
    m_sent->setObjectName(QStringLiteral("create.sent"));
    m_column->insertWidget(m_failure ? 1 : 0, m_sent);
    revealInScroll(m_sent);
}

void DraftStudioView::requestBegin()
{
    if (!m_draft || m_resend)
        return;
    if (!sentMark()) {
        startBegin();
        return;
    }
    auto* box = plainMessageBox(QMessageBox::Question, tr("Begin this story again?"),
                                tr("A story may already have been made from this draft. Beginning again makes "
                                   "another one."),
                                this);
    box->setObjectName(QStringLiteral("create.resend"));
    box->setWindowTitle(tr("Begin again"));
    QPushButton* again = box->addButton(tr("Begin Again"), QMessageBox::AcceptRole);
    again->setObjectName(QStringLiteral("create.resend.confirm"));
    QPushButton* keep = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("create.resend.cancel"));
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    keepPlain(box);
    m_resend = box;
    connect(box, &QMessageBox::finished, this, [this, box, again] {
        box->deleteLater();
        if (box->clickedButton() == again && !m_store.isBusy(StoryStore::Busy::creating))
            startBegin();
    });
    box->open();
}

void DraftStudioView::startBegin()
{
    StudioOperations::begin(QPointer<StoryStore>(&m_store), m_draft, m_args.onCreated);
}

std::optional<StudioOperations::SentMark> DraftStudioView::sentMark() const
{
    // The mark speaks of this draft while it keeps the idea that was sent.
    std::optional<StudioOperations::SentMark> mark = m_draft ? StudioOperations::sentMark(m_store) : std::nullopt;
    if (mark && mark->premise.trimmed() != m_draft->premise().trimmed())
        return std::nullopt;
    return mark;
}

void DraftStudioView::openMadeStory(const QString& storyID)
{
    StudioOperations::forgetSentDraft(m_store);
    if (m_args.onCreated)
        m_args.onCreated(storyID);
    m_store.setCreatingStory(false);
}

void DraftStudioView::write(QList<HostAPI::DraftField> fields)
{
    fill(QPointer<DraftStudioView>(this), std::move(fields));
}

QCoro::Task<> DraftStudioView::fill(QPointer<DraftStudioView> self, QList<HostAPI::DraftField> fields)
{
    ++self->m_fills;
    // A new fill starts afresh: what the last one said goes.
    if (self->m_fillFailure) {
        self->m_fillFailure.reset();
        self->refreshFailure();
    }
    co_await StudioOperations::generate(QPointer<StoryStore>(&self->m_store), self->m_draft, std::move(fields));
    if (self)
        --self->m_fills;
}

void DraftStudioView::dismiss()
{
    // Removes nothing: the copy stays for the next visit, with what the
    // reader typed since the last save.
    if (m_copy)
        m_copy->flush();
    m_store.setCreatingStory(false);
}

void DraftStudioView::showPlans()
{
    if (m_plans || !m_args.plans)
        return;
    auto* dialog = new Sheet({.identifier = QStringLiteral("create.plansSheet"),
                              .title = QStringLiteral("Account"),
                              .frame = sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt)},
                             this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QDialog> guard(dialog);
    dialog->setContent(m_args.plans(dialog, [guard] {
        if (guard)
            guard->close();
    }));
    m_plans = dialog;
    dialog->open();
}

DraftStudioView::RequiredAnswer DraftStudioView::missingAnswer() const
{
    if (m_draft->premise().trimmed().isEmpty())
        return RequiredAnswer::premise;
    if (m_draft->protagonist()->pronouns().trimmed().isEmpty())
        return RequiredAnswer::pronouns;
    return RequiredAnswer::perspective;
}

void DraftStudioView::focusAnswer(RequiredAnswer answer)
{
    if (!m_draft)
        return;
    QWidget* target = nullptr;
    switch (answer) {
    case RequiredAnswer::premise: target = m_premise->focusTarget(); break;
    case RequiredAnswer::pronouns: target = m_you->pronouns()->focusTarget(); break;
    case RequiredAnswer::perspective: target = m_you->perspective()->focusTarget(); break;
    }
    target->setFocus(Qt::OtherFocusReason);
    revealInScroll(target);
    QAccessibleEvent event(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void DraftStudioView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::page.resolve());
}

void DraftStudioView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Its title is that of what holds it: the sheet it lies in (drawn inside
    // the main window, whose own title stays), else its window.
    if (Sheet* sheet = Sheet::holding(this))
        sheet->setWindowTitle(windowTitle());
    else if (window() != this)
        window()->setWindowTitle(windowTitle());
    if (m_draft)
        focusIdea();
}
