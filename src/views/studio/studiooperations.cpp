#include "studio/studiooperations.h"

#include "common/hostcall.h"
#include "drafting/draftstore.h"
#include "drafting/storydraft.h"
#include "storystore.h"

namespace StudioOperations {

void save(StoryStore& store, const StoryDraft& draft)
{
    // What the save answers is of no concern to the reader.
    keep(store, draft, {});
}

bool keep(StoryStore& store, const StoryDraft& draft, std::function<void(bool)> told)
{
    if (store.creationDraft() != &draft)
        return true;
    return store.draftStore().keep(store.draftIdentity(), QString(), DraftEditor::creation, draft.recovery(),
                                   std::move(told));
}

QCoro::Task<> generate(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft, QList<HostAPI::DraftField> fields)
{
    if (!store || !draft)
        co_return;
    HostAPI::DraftGenerateRequest request = draft->generateRequest(fields);
    const HostAPI::DraftPayload sent = request.draft;
    // The store reports its own failures.
    auto generating = runHostCall(HostCall::Ticket(), store->generateDraft(std::move(request)));
    const auto answer = co_await std::move(generating);
    if (!store || !answer || !*answer)
        co_return;
    draft->merge(**answer, fields, sent);
    if (draft->onChange)
        draft->onChange();
}

std::optional<SentMark> sentMark(StoryStore& store)
{
    return store.draftStore().read<SentMark>(store.draftIdentity(), QString(), sentMarkEditor);
}

void forgetSentDraft(StoryStore& store)
{
    store.draftStore().remove(store.draftIdentity(), QString(), DraftEditor::creation);
    store.draftStore().remove(store.draftIdentity(), QString(), sentMarkEditor);
    store.clearCreationDraft();
}

QCoro::Task<> begin(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft, std::function<void(QString)> onCreated)
{
    if (!store || !draft)
        co_return;
    // Saved and marked before the request leaves: should the app be cut
    // off before the answer, the copy comes back saying a story may exist.
    const QString identity = store->draftIdentity();
    const QDateTime sentAt = store->clock().now();
    save(*store, *draft);
    store->draftStore().save(identity, QString(), sentMarkEditor, SentMark{sentAt, draft->premise()});
    // The store reports its own failures.
    auto creating = runHostCall(HostCall::Ticket(), store->create(*draft));
    const std::optional<std::optional<QString>> created = co_await std::move(creating);
    if (!store || !created)
        co_return;
    const std::optional<QString> id = *created;
    // While the mark is this send's, the copy is this draft's, and so is
    // the draft of any studio open now: closed and opened again, it came
    // back from that copy. A later Begin or another reader has its own.
    const std::optional<SentMark> mark = store->draftIdentity() == identity ? sentMark(*store) : std::nullopt;
    const bool ours = mark && mark->sentAt == sentAt;
    if (!id) {
        // Unanswered, or failed on the host's side: the story may exist, and
        // the mark stays, so Begin asks before sending again.
        if (ours && !store->creationLeftOpen())
            store->draftStore().remove(identity, QString(), sentMarkEditor);
        co_return;
    }
    // The story exists: it opens and gets its opening passage. The draft
    // it was made from is gone and is never offered again, unless the
    // reader has given it another idea since.
    bool gone = false;
    if (ours) {
        StoryDraft* current = store->creationDraft();
        std::optional<StoryDraftRecovery> copy;
        if (!current)
            copy = store->draftStore().read<StoryDraftRecovery>(identity, QString(), DraftEditor::creation);
        const QString premise = current ? current->premise() : copy ? copy->premise : mark->premise;
        gone = premise.trimmed() == mark->premise.trimmed();
        if (gone)
            forgetSentDraft(*store);
        else
            store->draftStore().remove(identity, QString(), sentMarkEditor);
    }
    store->beginOpening();
    if (onCreated)
        onCreated(*id);
    if (gone)
        store->setCreatingStory(false);
}

} // namespace StudioOperations
