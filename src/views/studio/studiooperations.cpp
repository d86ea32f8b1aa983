#include "studio/studiooperations.h"

#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "storystore.h"

namespace StudioOperations {

void save(StoryStore& store, const StoryDraft& draft)
{
    if (store.creationDraft() != &draft)
        return;
    // What the save answers is of no concern to the reader.
    store.draftStore().save(store.draftIdentity(), QString(), DraftEditor::creation, draft.recovery());
}

QCoro::Task<> generate(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft, QList<HostAPI::DraftField> fields)
{
    try {
        if (!store || !draft)
            co_return;
        HostAPI::DraftGenerateRequest request = draft->generateRequest(fields);
        const HostAPI::DraftPayload sent = request.draft;
        const auto answer = co_await store->generateDraft(std::move(request));
        if (!store || !answer)
            co_return;
        draft->merge(*answer, fields, sent);
        if (draft->onChange)
            draft->onChange();
    } catch (...) {
        // The store reports its own failures; nothing else may escape a detached task.
    }
}

QCoro::Task<> begin(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft, std::function<void(QString)> onCreated)
{
    try {
        if (!store || !draft)
            co_return;
        const std::optional<QString> id = co_await store->create(*draft);
        if (!store || !id)
            co_return;
        // The story exists: it opens and gets its opening passage either way.
        // The copy, the creation draft and the studio are this draft's only
        // while no other studio took over since (Cancel, reopen, sign-out).
        const bool stillItsOwn = store->creationDraft() == draft.get();
        if (stillItsOwn) {
            store->draftStore().remove(store->draftIdentity(), QString(), DraftEditor::creation);
            store->clearCreationDraft();
        }
        store->beginOpening();
        if (onCreated)
            onCreated(*id);
        if (stillItsOwn)
            store->setCreatingStory(false);
    } catch (...) {
    }
}

} // namespace StudioOperations
