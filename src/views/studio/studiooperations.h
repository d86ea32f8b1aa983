#pragma once

// The studio's work with the host and its recovery copy. A fill and Begin
// run to their end even when the studio closes meanwhile: they hold the draft
// themselves and never touch the studio's widgets.

#include "draftcontracts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class StoryDraft;
class StoryStore;

namespace StudioOperations {

// Saves the draft's recovery copy, but only while it is still the store's
// creation draft: a draft whose studio was reopened, that became a story or
// whose reader signed out saves nothing.
void save(StoryStore& store, const StoryDraft& draft);

// Has the host fill the fields (none: the whole draft) and merges the answer
// into the fields the reader left as they were sent, then saves.
QCoro::Task<> generate(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft,
                       QList<HostAPI::DraftField> fields);

// Creates the story; once the host gave its id: asks for the opening passage
// and hands the id on; while the draft is still the store's creation draft it
// also removes the recovery copy, forgets the draft and closes the studio. A
// reopened studio, its draft and its copy are left alone. A failure leaves
// everything as it was.
QCoro::Task<> begin(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft,
                    std::function<void(QString)> onCreated);

} // namespace StudioOperations
