#pragma once

// The studio's work with the host and its recovery copy. A fill and Begin
// run to their end even when the studio closes meanwhile: they hold the draft
// themselves and never touch the studio's widgets.

#include "draftcontracts.h"
#include "wirefields.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class StoryDraft;
class StoryStore;

namespace StudioOperations {

// Saves the draft's recovery copy, but only while it is still the store's
// creation draft: a draft whose studio was reopened, that became a story or
// whose reader signed out saves nothing.
void save(StoryStore& store, const StoryDraft& draft);
// As save; with `told`, the copy is encoded and written off the window's
// thread and its result told there (a long idea's synced write held the
// window up after each pause in typing). True when written or handed off,
// or when there is nothing of this draft's to write.
bool keep(StoryStore& store, const StoryDraft& draft, std::function<void(bool)> told);

// Has the host fill the fields (none: the whole draft) and merges the answer
// into the fields the reader left as they were sent, then saves.
QCoro::Task<> generate(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft,
                       QList<HostAPI::DraftField> fields);

// Creates the story. Before the request leaves, the recovery copy is saved
// and marked as sent (a copy of its own beside it); a refusal of the host
// takes the mark off, an unanswered request or a server error leaves it
// (either may come after the story was made), so a studio opened
// later knows a story may have been made. Once the host gave the story's id:
// asks for the opening passage and hands the id on, and the draft it was
// made from is gone: its copy and mark removed, the creation draft forgotten
// and the studio closed, also when the studio was closed and opened again on
// that draft's copy meanwhile. A draft given another idea since is a new one
// and stays, as does another reader's.
QCoro::Task<> begin(QPointer<StoryStore> store, std::shared_ptr<StoryDraft> draft,
                    std::function<void(QString)> onCreated);

// The mark of a draft whose story was asked for and not answered: when it
// was sent. Kept beside the recovery copy, under the same reader and this
// editor key.
inline const QString sentMarkEditor = QStringLiteral("creation-sent");
struct SentMark {
    QDateTime sentAt;
    // The story idea sent: a draft that keeps it is the one sent.
    QString premise;

    static constexpr auto wireFields()
    {
        using T = SentMark;
        return wire::fields(wire::required("sentAt", &T::sentAt), wire::required("premise", &T::premise));
    }
};
// The mark of the reader's new-story draft, or none.
std::optional<SentMark> sentMark(StoryStore& store);
// Forgets the draft, its copy and its mark: its story exists.
void forgetSentDraft(StoryStore& store);

} // namespace StudioOperations
