#include "busyscope.h"
#include "changebatch.h"
#include "changenotreread.h"
#include "drafting/storydraft.h"
#include "storecall.h"
#include "storyfields.h"

// Making a new story: starter ideas from the world themes, draft fields the
// host fills, creating the story, and asking for its opening passage.

namespace {

// What creating a story left: the story as read back, or only the id of one
// the host made whose reading back failed.
struct MadeStory {
    std::optional<Domain::Story> created;
    QString savedID;
};

QCoro::Task<MadeStory> createdOrSaved(StoryClientApi& api, HostAPI::CreateStoryRequest request, CancelToken cancel)
{
    try {
        Domain::Story created = co_await api.createStory(std::move(request), std::move(cancel));
        co_return MadeStory{std::move(created), QString()};
    } catch (const ChangeNotReread& e) {
        // The host made the story; only reading it back failed.
        if (e.accepted.storyID.isEmpty())
            throw;
        co_return MadeStory{std::nullopt, e.accepted.storyID};
    }
}

} // namespace

const QSet<QString>& StoryStore::draftingFields() const { return m_f->drafting.draftingFields; }

void StoryStore::setDraftingFields(QSet<QString> fields)
{
    assign(m_f->drafting.draftingFields, std::move(fields), &Store::DraftingState::draftingFieldsChanged);
}

QList<StoryStore::StarterIdea> StoryStore::starterIdeas() const
{
    QList<StarterIdea> ideas;
    for (const HostAPI::WorldTheme& theme : m_f->drafting.worldThemes) {
        const HostAPI::WorldSetting* setting = theme.settings.isEmpty() ? nullptr : &theme.settings.front();
        // The first primer of the first setting, else the theme's first spark;
        // a blank choice yields no idea, whatever comes after it.
        QString source;
        if (setting && !setting->primers.isEmpty())
            source = setting->primers.front();
        else if (!theme.sparks.isEmpty())
            source = theme.sparks.front();
        QString premise = source.trimmed();
        if (premise.isEmpty())
            continue;
        ideas.append(StarterIdea{theme.id, theme.label, setting ? setting->id : QString(), std::move(premise)});
    }
    return ideas;
}

std::optional<HostAPI::WorldTheme> StoryStore::worldTheme(const QString& id) const
{
    for (const HostAPI::WorldTheme& theme : m_f->drafting.worldThemes) {
        if (theme.id == id)
            return theme;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<HostAPI::DraftGenerateResponse>> StoryStore::generateDraft(
    HostAPI::DraftGenerateRequest request)
{
    const QPointer<StoryStore> self(this);
    // The studio shows progress on exactly the fields asked for; a request
    // naming none marks the whole draft busy. Overlapping requests share both
    // marks, and the first to end removes its own.
    const QSet<QString> fields(request.fields.cbegin(), request.fields.cend());
    std::optional<BusyScope> busy;
    if (fields.isEmpty())
        busy.emplace(*this, Busy::drafting);
    else
        setDraftingFields(m_f->drafting.draftingFields | fields);

    // An answer of an ended session fills no draft: the draft's copy would be
    // saved under the identity of whoever is signed in now. The failure is
    // reported with the marks cleared, in one batch.
    StoreCall call(*this, {.scope = StoreCall::Scope::session, .reports = false});
    auto answer = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return api.generateDraft(std::move(request), std::move(cancel));
    });
    if (!alive(self))
        co_return std::nullopt;

    ChangeBatch batch(*this);
    if (!fields.isEmpty())
        setDraftingFields(m_f->drafting.draftingFields - fields);
    busy.reset();
    if (!call.isCurrent())
        co_return std::nullopt;
    if (call.failure()) {
        report(call.failure());
        co_return std::nullopt;
    }
    setLastFailure(std::nullopt);
    co_return answer;
}

bool StoryStore::creationLeftOpen() const
{
    return m_f->drafting.creationLeftOpen;
}

QCoro::Task<std::optional<QString>> StoryStore::create(const StoryDraft& draft)
{
    // The draft is read now: the studio may change or close it while the host answers.
    return createStory(draft.request());
}

QCoro::Task<std::optional<QString>> StoryStore::createStory(HostAPI::CreateStoryRequest request)
{
    const QPointer<StoryStore> self(this);
    BusyScope busy(*this, Busy::creating);
    // An erase in its undo window belongs to the story shown now: it reaches
    // that story before the new one replaces it.
    co_await flushPendingErase();
    if (!alive(self))
        co_return std::nullopt;

    // A story the host made but could not read back is opened by its id.
    StoreCall call(*this, {.scope = StoreCall::Scope::store});
    auto made = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
        return createdOrSaved(api, std::move(request), std::move(cancel));
    });
    m_f->drafting.creationLeftOpen = !made && leavesChangeOpen(call.failure());
    if (!made)
        co_return std::nullopt;

    std::optional<Domain::Story> created = std::move(made->created);
    QString savedID = made->savedID;
    if (created) {
        savedID = created->id;
        ChangeBatch batch(*this);
        leaveForCreatedStory();
        adoptTailStory(std::move(*created));
        setLastFailure(std::nullopt);
    } else {
        // Open it by the id the host gave: the open leaves the previous story
        // and reads the new one again, reporting its own failure. The id is
        // returned either way, so the studio never sends the draft twice.
        co_await open(savedID);
        if (!alive(self))
            co_return savedID;
    }
    co_await refreshLibrary();
    co_return savedID;
}

void StoryStore::leaveForCreatedStory()
{
    ChangeBatch batch(*this);
    // Late answers about the previous story, an open under way included, land nowhere.
    ++m_f->openStory.epoch;
    assign(m_f->openStory.openingStoryID, std::optional<QString>(), &Store::OpenStoryState::openingStoryIDChanged);
    // The previous story's passage must never reach the new one.
    cancelGeneration(true);
    resetStoryCompanions();
}

void StoryStore::beginOpening()
{
    if (!m_f->openStory.story || !m_f->openStory.story->turns.isEmpty() || m_f->passage.generation)
        return;
    // A continue is the one move sent with empty text: the host writes the opening.
    send(Domain::ActionMode::continue_, QString());
}

void StoryStore::clearCreationDraft()
{
    ChangeBatch batch(*this);
    setCreationDraft(nullptr);
    setCreationRecovery(std::nullopt);
}
