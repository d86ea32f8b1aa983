#include "story/pendingaction.h"

#include "changebatch.h"
#include "drafting/composerdraft.h"
#include "drafting/directiondraft.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "story/failedpassage.h"
#include "story/storymerge.h"
#include "storecall.h"
#include "settingswriter.h"
#include "storyfields.h"
#include "wirecodec.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

// The reader's move kept until the host has written it: its own JSON, the
// rule that finds it among the saved turns, the check that tells the reader
// whether it was written, and "Try again", which resends it only after the
// saved story proved unchanged.

namespace {

const QString pendingActionKey = QStringLiteral("story.pendingAction");
// Which store stored it: another launch of the app by the same reader,
// running beside this one, keeps its moves in the same settings.
const QString pendingActionStorerKey = QStringLiteral("story.pendingActionStorer");

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::optional<QString> textOf(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

std::optional<qint64> integerOf(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return qint64(value.get<std::int64_t>());
    return std::nullopt;
}

// An optional key: missing or null is none (`absent` true), a value of the
// wrong kind makes the record unreadable (`absent` false and no value).
struct OptionalKey {
    const nlohmann::json* value = nullptr;
    bool absent = true;
};

OptionalKey optionalKey(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return {&*it, false};
}

struct Undecodable {};

// The store as the stored move names the one that stored it: its process and
// its place in it (two stores run in one process only in tests).
QString storerOf(const StoryStore* store)
{
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char(':') +
           QString::number(quintptr(store), 16);
}

// Whether another store (another launch beside this one) stored the move there now.
bool storedElsewhere(const QSettings& settings, const StoryStore* store)
{
    const QVariant storer = settings.value(pendingActionStorerKey);
    return storer.isValid() && storer.toString() != storerOf(store);
}

// Reads one optional key with `read`, or throws for a value of the wrong kind.
template <class T, class Read>
std::optional<T> readOptional(const nlohmann::json& object, const char* key, Read read)
{
    const OptionalKey found = optionalKey(object, key);
    if (found.absent)
        return std::nullopt;
    std::optional<T> value = read(*found.value);
    if (!value)
        throw Undecodable{};
    return value;
}

template <class E>
std::optional<E> enumOf(const nlohmann::json& value)
{
    const std::optional<QString> text = textOf(value);
    return text ? wire::fromRaw<E>(*text) : std::nullopt;
}

} // namespace

namespace Store {

QByteArray PendingAction::encoded() const
{
    nlohmann::ordered_json object;
    object["storyID"] = utf8(storyID);
    object["mode"] = utf8(wire::rawValue(mode));
    object["text"] = utf8(text);
    object["turnCount"] = turnCount;
    if (director)
        object["director"] = utf8(wire::rawValue(*director));
    if (rollID)
        object["rollID"] = utf8(*rollID);
    if (revision)
        object["revision"] = *revision;
    // Text that is no valid UTF-8 is replaced rather than failing the write.
    return QByteArray::fromStdString(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<PendingAction> PendingAction::decoded(const QByteArray& bytes)
{
    // The file is read as the host's answers are, nesting limit included: a
    // copy someone else wrote is not trusted to be the small object we wrote.
    nlohmann::json object;
    try {
        object = wire::parse(bytes);
    } catch (const wire::DecodeError&) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    const auto required = [&](const char* key) -> const nlohmann::json* {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    const nlohmann::json* storyID = required("storyID");
    const nlohmann::json* mode = required("mode");
    const nlohmann::json* text = required("text");
    const nlohmann::json* turnCount = required("turnCount");
    if (!storyID || !mode || !text || !turnCount)
        return std::nullopt;

    PendingAction action;
    const auto id = textOf(*storyID);
    const auto known = enumOf<Domain::ActionMode>(*mode);
    const auto words = textOf(*text);
    const auto count = integerOf(*turnCount);
    if (!id || !known || !words || !count)
        return std::nullopt;
    action.storyID = *id;
    action.mode = *known;
    action.text = *words;
    action.turnCount = *count;
    try {
        action.director = readOptional<Domain::DirectorIntent>(object, "director", enumOf<Domain::DirectorIntent>);
        action.rollID = readOptional<QString>(object, "rollID", textOf);
        action.revision = readOptional<qint64>(object, "revision", integerOf);
    } catch (const Undecodable&) {
        return std::nullopt;
    }
    return action;
}

std::optional<PendingAction> PendingAction::keptFor(const QSettings& settings, const QString& storyID)
{
    const QVariant stored = settings.value(pendingActionKey);
    if (!stored.isValid())
        return std::nullopt;
    std::optional<PendingAction> action = decoded(stored.toByteArray());
    if (!action || action->storyID != storyID)
        return std::nullopt;
    return action;
}

bool PendingAction::isCarriedBy(const Domain::Turn& turn) const
{
    const Domain::PlayerAction& written = turn.action;
    return written.mode && *written.mode == mode && written.text.trimmed() == text && written.director == director &&
           written.rollID == rollID;
}

std::optional<PendingAction> PendingAction::handedBack(const QString& storyID, const DirectionDraft& draft)
{
    if (!draft.afterTurn || !draft.director)
        return std::nullopt;
    return PendingAction{.storyID = storyID,
                         .mode = Domain::ActionMode::continue_,
                         .text = draft.text.trimmed(),
                         .turnCount = *draft.afterTurn,
                         .director = draft.director};
}

bool PendingAction::isWrittenIn(const Domain::Story& story) const
{
    return std::any_of(story.turns.cbegin(), story.turns.cend(),
                       [&](const Domain::Turn& turn) { return turn.sequence > turnCount && isCarriedBy(turn); });
}

bool PendingAction::isHandedBackWrittenIn(const DirectionDraft& draft, const Domain::Story& story)
{
    if (draft.director == Domain::DirectorIntent::retone) {
        if (!draft.afterTurn || !draft.versions)
            return false;
        return std::any_of(story.turns.cbegin(), story.turns.cend(), [&](const Domain::Turn& turn) {
            return turn.sequence == *draft.afterTurn && turn.variants.size() > *draft.versions;
        });
    }
    const std::optional<PendingAction> sent = handedBack(story.id, draft);
    return sent && sent->isWrittenIn(story);
}

std::optional<PendingRewrite> PendingRewrite::of(const Domain::Story& story,
                                                 std::optional<Domain::DirectorIntent> director,
                                                 const std::optional<QString>& text)
{
    const QString words = text ? text->trimmed() : QString();
    if (words.isEmpty() || story.turns.isEmpty())
        return std::nullopt;
    const Domain::Turn& latest = story.turns.last();
    return PendingRewrite{.storyID = story.id,
                          .text = words,
                          .director = director.value_or(Domain::DirectorIntent::retone),
                          .turnSequence = latest.sequence,
                          .versions = latest.variants.size()};
}

bool PendingRewrite::isSentAs(const TurnGeneration::Origin& origin) const
{
    const auto* retry = origin.asRetry();
    return retry && retry->text && retry->text->trimmed() == text &&
           retry->director.value_or(Domain::DirectorIntent::retone) == director;
}

bool PendingRewrite::isWrittenIn(const Domain::Story& story) const
{
    return story.id == storyID && PendingAction::isHandedBackWrittenIn(handedBack(), story);
}

DirectionDraft PendingRewrite::handedBack() const
{
    if (knownUnwritten)
        return DirectionDraft{.text = text};
    return DirectionDraft{.text = text, .director = director, .afterTurn = turnSequence, .versions = versions};
}

} // namespace Store

// ---- The stored move ------------------------------------------------------------

void StoryStore::keepPendingAction(const PendingAction& action)
{
    const QByteArray bytes = action.encoded();
    if (m_f->defaults.value(pendingActionKey).toByteArray() == bytes && !storedElsewhere(m_f->defaults, this))
        return;
    m_f->defaults.setValue(pendingActionKey, bytes);
    m_f->defaults.setValue(pendingActionStorerKey, storerOf(this));
    ++m_f->passage.moveChanges;
}

QCoro::Task<> StoryStore::writePendingAction(PendingAction action, CancelToken cancel)
{
    // On disk before anything is sent: a restart finds the move. It is told
    // again as the passage is asked for (its revision may have moved on
    // meanwhile); the same move, written already, costs no second synced
    // write. The write is the settings' writer's, on its own thread: on a
    // busy disk a synced write held the window up for a fifth of a second.
    const QByteArray bytes = action.encoded();
    if (bytes == m_f->passage.writtenMove && m_f->defaults.value(pendingActionKey).toByteArray() == bytes &&
        !storedElsewhere(m_f->defaults, this))
        co_return;
    keepPendingAction(action);
    const quint64 change = m_f->passage.moveChanges;
    const QPointer<StoryStore> self(this);
    SettingsWrite write = SettingsWriter::of(m_f->defaults).written();
    const CancelToken::Subscription stop = cancel.onCancel([write] { write.stopWaiting(); });
    const bool written = co_await write;
    // A wait cut short knows nothing of the write; a move removed or
    // replaced meanwhile is no longer the one written.
    if (!alive(self) || cancel.isCancelled() || m_f->passage.moveChanges != change)
        co_return;
    m_f->passage.writtenMove = written ? bytes : QByteArray();
}

void StoryStore::removePendingAction()
{
    // Another window of the same reader (a second launch, with no instance
    // to hand its links to) keeps its moves in the same place: one it stored
    // over this store's move since is its own, settled by it, and stays.
    const QByteArray own = std::exchange(m_f->passage.writtenMove, QByteArray());
    ++m_f->passage.moveChanges;
    if (!own.isEmpty() && storedElsewhere(m_f->defaults, this))
        return;
    // Written a moment later, off the main thread (the settings' writer): a
    // removal lost to a crash is harmless, as the next open forgets a move
    // that a written turn carries.
    m_f->defaults.remove(pendingActionKey);
    m_f->defaults.remove(pendingActionStorerKey);
}


std::optional<Store::PendingAction> StoryStore::storedPendingAction() const
{
    // The move this store stored, as it stored it, even when another window
    // has stored its own over it since: that window settles its own, and
    // this one, handed back or offered again, is never lost or taken for it.
    const QVariant stored = m_f->defaults.value(pendingActionKey);
    if (!m_f->passage.writtenMove.isEmpty() && (!stored.isValid() || storedElsewhere(m_f->defaults, this)))
        return PendingAction::decoded(m_f->passage.writtenMove);
    return stored.isValid() ? PendingAction::decoded(stored.toByteArray()) : std::nullopt;
}

void StoryStore::forgetPendingAction()
{
    if (const std::optional<PendingAction> kept = storedPendingAction())
        handBackMove(*kept);
    removePendingAction();
}

void StoryStore::handBackMove(const PendingAction& action)
{
    // Once the composer or the direction page has sent a move, the stored
    // move is the only place its words are kept: given up before the host
    // was known to have written it, the move would be gone. The copy of the
    // editor it was written in takes it, marked with the passage it
    // followed, so that the story read later takes it away again if the host
    // wrote it after all. A roll's words are the host's own (the roll keeps
    // its label, and its result can be written again); nobody signed in
    // keeps no copies; and words the reader wrote in that editor since are
    // never written over.
    if (action.rollID || action.text.isEmpty() || m_f->session.accessKey.isEmpty())
        return;
    if (action.director) {
        handBackDirection(action.storyID,
                          DirectionDraft{.text = action.text, .director = action.director, .afterTurn = action.turnCount});
        return;
    }
    const QString& identity = m_f->drafting.draftIdentity;
    // What an open editor holds decides, not what its copy held when it was
    // last written: typing not yet written would otherwise be taken for
    // none, or words just erased for words still there.
    RecoveryCopy::flushAll();
    const std::optional<ComposerDraft> held =
        m_f->draftStore.read<ComposerDraft>(identity, action.storyID, DraftEditor::composer);
    if (held && !held->text.trimmed().isEmpty())
        return;
    m_f->draftStore.save(identity, action.storyID, DraftEditor::composer,
                         ComposerDraft{.text = action.text, .mode = action.mode, .afterTurn = action.turnCount});
    emit moveHandedBack(action.storyID);
}

void StoryStore::handBackOfferedMove(const TurnGeneration::Origin& origin)
{
    const auto* move = origin.asAction();
    const auto& story = m_f->openStory.story;
    if (!move || move->director || move->rollID || move->text.trimmed().isEmpty() || !story)
        return;
    // Marked with the passage it followed, so that a read of the story that
    // shows it written after all takes it out of the composer again.
    PendingAction action{.storyID = story->id,
                         .mode = move->mode,
                         .text = move->text.trimmed(),
                         .turnCount = story->turns.isEmpty() ? 0 : story->turns.last().sequence};
    if (const std::optional<PendingAction> kept = storedPendingAction();
        kept && kept->storyID == action.storyID && kept->mode == action.mode && kept->text == action.text)
        action.turnCount = kept->turnCount;
    handBackMove(action);
}

void StoryStore::handBackDirection(const QString& storyID, const DirectionDraft& direction)
{
    if (direction.text.trimmed().isEmpty() || m_f->session.accessKey.isEmpty())
        return;
    const QString& identity = m_f->drafting.draftIdentity;
    RecoveryCopy::flushAll();
    const std::optional<DirectionDraft> held =
        m_f->draftStore.read<DirectionDraft>(identity, storyID, DraftEditor::direction);
    if (held && !held->text.trimmed().isEmpty())
        return;
    m_f->draftStore.save(identity, storyID, DraftEditor::direction, direction);
    m_f->drafting.directionsHandedBack.insert(storyID);
    emit directionHandedBack(storyID);
}

void StoryStore::settleHandedBackDirection(const Domain::Story& story)
{
    // A direction handed back waits in its page's copy until the reader
    // sends it again, or until a read of its story shows that the host wrote
    // it after all: then it goes, so it is never offered twice.
    if (m_f->session.accessKey.isEmpty())
        return;
    const QString& identity = m_f->drafting.draftIdentity;
    const std::optional<DirectionDraft> held =
        m_f->draftStore.read<DirectionDraft>(identity, story.id, DraftEditor::direction);
    if (!held || !held->afterTurn || !held->director) {
        m_f->drafting.directionsHandedBack.remove(story.id);
        return;
    }
    if (!PendingAction::isHandedBackWrittenIn(*held, story)) {
        m_f->drafting.directionsHandedBack.insert(story.id);
        return;
    }
    m_f->drafting.directionsHandedBack.remove(story.id);
    m_f->draftStore.remove(identity, story.id, DraftEditor::direction);
}

void StoryStore::forgetRewrite()
{
    // A rewrite has no stored move: the store holds its direction until the
    // story shows it written, and a rewrite it gives up before then (another
    // story opened, the wait stopped, the session ended, another passage
    // asked for instead) would take the reader's words with it.
    std::optional<PendingRewrite> kept = std::exchange(m_f->passage.keptRewrite, std::nullopt);
    if (!kept)
        return;
    // On the page now, it is offered there alone.
    if (m_f->passage.lastFailedOrigin && kept->isSentAs(*m_f->passage.lastFailedOrigin))
        setLastFailedOrigin(std::nullopt);
    handBackDirection(kept->storyID, kept->handedBack());
}

void StoryStore::settleRewrite()
{
    auto& kept = m_f->passage.keptRewrite;
    const auto& story = m_f->openStory.story;
    if (!kept || !story || story->id != kept->storyID)
        return;
    if (kept->isWrittenIn(*story)) {
        kept.reset();
        return;
    }
    if (m_f->passage.generation && kept->isSentAs(m_f->passage.generation->origin))
        return;
    // The stream is over and the saved story does not have it: the host
    // will not write it unless it is sent again.
    kept->knownUnwritten = true;
    if (!m_f->passage.lastFailedOrigin || !kept->isSentAs(*m_f->passage.lastFailedOrigin))
        forgetRewrite();
}

void StoryStore::recoverPendingAction(const Domain::Story& story)
{
    const std::optional<PendingAction> action = storedPendingAction();
    if (!action) {
        // Nothing to settle, or nothing readable: forgotten without a word.
        removePendingAction();
        return;
    }
    if (action->storyID != story.id)
        return;  // it waits for its own story

    ChangeBatch batch(*this);
    for (const Domain::Turn& turn : story.turns) {
        if (turn.sequence > action->turnCount && action->isCarriedBy(turn)) {
            removePendingAction();
            setLastFailure(std::nullopt);
            setLastFailedOrigin(std::nullopt);
            setFailedRevision(std::nullopt);
            return;
        }
    }
    const qint64 lastSequence = story.turns.isEmpty() ? 0 : story.turns.last().sequence;
    const bool movedOn = action->revision ? *action->revision != story.revision : lastSequence != action->turnCount;
    setLastFailure(movedOn ? Trouble{QStringLiteral("The story moved on before your last move was written."),
                                     QStringLiteral("Read the latest passage, then send it again if you still want it."),
                                     false, true}
                           : Trouble{QStringLiteral("Your last move wasn't written."),
                                     QStringLiteral("Send it again when you like."), false, true});
    setLastFailedOrigin(TurnGeneration::Origin::action(action->mode, action->text, action->director, action->rollID));
    setFailedRevision(story.revision);
}

// ---- "Try again" ----------------------------------------------------------------------

void StoryStore::retryFailed(TurnGeneration::Origin origin, std::optional<TurnGeneration::Origin> shown)
{
    if (!m_f->openStory.story || m_f->passage.generation)
        return;
    // Only a move stands in for a failed move: a rewrite goes as it failed.
    TurnGeneration::Origin sending = shown && shown->asAction() && origin.asAction() ? *shown : origin;
    checkThenResend(std::move(origin), std::move(sending), m_f->passage.failedRevision, m_f->openStory.epoch,
                    m_f->openStory.story->id);
}

QCoro::Task<> StoryStore::checkThenResend(TurnGeneration::Origin origin, TurnGeneration::Origin shown,
                                          std::optional<qint64> failedRevision, quint64 epoch, QString storyID)
{
    // Nobody awaits this task: nothing may escape it.
    try {
        const Trouble uncheckable{QStringLiteral("Could not check your saved story."),
                                  QStringLiteral("Reconnect and try again. Your move has not been sent again."), false,
                                  false};
        // A refused key ends the session rather than asking to reconnect; any
        // other failure only says the story could not be checked.
        StoreCall call(*this, {.reports = false, .epoch = epoch});
        const auto page = co_await call.run([&](StoryClientApi& api, CancelToken cancel) {
            return api.storyPage(storyID, std::move(cancel));
        });
        if (!call.isCurrent())
            co_return;
        if (call.failure()) {
            if (endsSession(call.failure()))
                report(call.failure());
            else
                setLastFailure(uncheckable);
            co_return;
        }
        if (!m_f->passage.lastFailedOrigin || !(*m_f->passage.lastFailedOrigin == origin) || m_f->passage.generation)
            co_return;
        if (!call.take([&] { mergeRefreshedPage(*page, true); })) {
            setLastFailure(uncheckable);
            co_return;
        }
        if (!m_f->openStory.story)
            co_return;
        if (FailedPassage::storyChanged(failedRevision, m_f->openStory.story->revision)) {
            ChangeBatch batch(*this);
            setLastFailedOrigin(std::nullopt);
            setFailedRevision(std::nullopt);
            setLastFailure(Trouble{QStringLiteral("Your story has changed. Read the latest passage before writing again."),
                                   std::nullopt, false, false});
            recoverPendingAction(*m_f->openStory.story);
            settleRewrite();
            co_return;
        }
        setLastFailure(std::nullopt);
        setLastFailedOrigin(std::nullopt);
        if (const auto* retry = shown.asRetry())
            retryLatest(retry->director, retry->text);
        else if (const auto* action = shown.asAction())
            sendMove(action->mode, action->text, action->director, action->rollID);
    } catch (...) {
    }
}
