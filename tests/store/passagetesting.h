#pragma once

// Shared pieces of the passage-road tests: the stored move, turns that carry a
// move or a written passage, and a story opened on the fake client.

#include "storytesting.h"

#include <QJsonDocument>
#include <QJsonObject>

// Declared here once for the tests that share this header. A story needs no
// declaration: Qt registers it where it is first used, and a declaration
// after a neighbouring test of the same program has used it does not compile.
Q_DECLARE_METATYPE(TurnGeneration::Origin)

namespace passagetesting {

using namespace storytesting;
using Trouble = StoryStore::Trouble;
using Origin = TurnGeneration::Origin;
using Mode = Domain::ActionMode;
using Director = Domain::DirectorIntent;

inline const QString pendingActionKey = QStringLiteral("story.pendingAction");

// The stored move's JSON object, none when nothing is stored.
inline std::optional<QJsonObject> storedMove(QSettings& settings)
{
    settings.sync();
    if (!settings.contains(pendingActionKey))
        return std::nullopt;
    return QJsonDocument::fromJson(settings.value(pendingActionKey).toByteArray()).object();
}

inline void storeMoveBytes(QSettings& settings, const QByteArray& bytes)
{
    settings.setValue(pendingActionKey, bytes);
    settings.sync();
}

inline void storeMove(QSettings& settings, const Store::PendingAction& action)
{
    storeMoveBytes(settings, action.encoded());
}

// A turn whose action is the given move.
inline Domain::Turn moveTurn(qint64 sequence, Mode mode, const QString& text,
                             std::optional<Director> director = std::nullopt,
                             std::optional<QString> rollID = std::nullopt)
{
    Domain::Turn t = turn(sequence);
    t.action.mode = mode;
    t.action.text = text;
    t.action.director = director;
    t.action.rollID = std::move(rollID);
    return t;
}

// A turn with one written version of `prose`.
inline Domain::Turn writtenTurn(qint64 sequence, const QString& prose, const QString& variantID = {})
{
    Domain::Turn t = turn(sequence);
    Domain::QuillmereVariant variant;
    variant.id = variantID.isEmpty() ? QStringLiteral("variant_%1").arg(sequence) : variantID;
    variant.quillmere = prose;
    t.variants.append(variant);
    t.selectedVariantID = variant.id;
    return t;
}

// The JSON body a fake stream request carried.
inline QJsonObject bodyOf(const FakeStoryClients::Call& call)
{
    return QJsonDocument::fromJson(call.arguments.value(1).toUtf8()).object();
}

inline std::exception_ptr hostError(int status, const QString& code = {}, const QString& message = {})
{
    return std::make_exception_ptr(StoryClientError::host(status, code, message));
}

} // namespace passagetesting
