#pragma once

// The closed sets of settings and states that the story records name. Each case
// carries the exact text the host sends and expects; cases named after C++
// keywords carry a trailing underscore, their raw values are unchanged.

#include "wirefields.h"

namespace Domain {

using wire::operator==;
using wire::qHash;

// The grammatical person in which the story is told.
enum class Perspective { first, second, third };
constexpr std::array<wire::Case<Perspective>, 3> wireCases(Perspective)
{
    using enum Perspective;
    return {{{first, "first"}, {second, "second"}, {third, "third"}}};
}
// The short hint under a point-of-view choice; "third" names the reader's
// character, trimmed, or says "your character" when the name is blank.
QString blurb(Perspective perspective, const QString& protagonist);

// The story's rules setting.
enum class RulesMode { freeform, gentle, strict };
constexpr std::array<wire::Case<RulesMode>, 3> wireCases(RulesMode)
{
    using enum RulesMode;
    return {{{freeform, "freeform"}, {gentle, "gentle"}, {strict, "strict"}}};
}

// How explicit the telling may be.
enum class Expression { follow, restrained, explicit_ };
constexpr std::array<wire::Case<Expression>, 3> wireCases(Expression)
{
    using enum Expression;
    return {{{follow, "follow"}, {restrained, "restrained"}, {explicit_, "explicit"}}};
}

// The kind of a reader's move; a picked choice is sent as an act.
enum class ActionMode { speak, act, narrate, continue_ };
constexpr std::array<wire::Case<ActionMode>, 4> wireCases(ActionMode)
{
    using enum ActionMode;
    return {{{speak, "speak"}, {act, "act"}, {narrate, "narrate"}, {continue_, "continue"}}};
}

// The story's quality mode.
enum class QualityMode { immersive, studio };
constexpr std::array<wire::Case<QualityMode>, 2> wireCases(QualityMode)
{
    using enum QualityMode;
    return {{{immersive, "immersive"}, {studio, "studio"}}};
}

// The role in which the host made one model call while writing a passage.
enum class ModelRole { writer, stateExtractor, advisor, fixer, visualDirector, inspiration };
constexpr std::array<wire::Case<ModelRole>, 6> wireCases(ModelRole)
{
    using enum ModelRole;
    return {{{writer, "writer"}, {stateExtractor, "stateExtractor"}, {advisor, "advisor"}, {fixer, "fixer"}, {visualDirector, "visualDirector"}, {inspiration, "inspiration"}}};
}

// Why one model call of the host failed.
enum class ModelFailureCategory { auth, rateLimit, provider, context, timeout, malformed, empty, declined, cancelled };
constexpr std::array<wire::Case<ModelFailureCategory>, 9> wireCases(ModelFailureCategory)
{
    using enum ModelFailureCategory;
    return {{{auth, "auth"}, {rateLimit, "rate_limit"}, {provider, "provider"}, {context, "context"}, {timeout, "timeout"}, {malformed, "malformed"}, {empty, "empty"}, {declined, "declined"}, {cancelled, "cancelled"}}};
}

// How often pictures are made for the story.
enum class ImageFrequency { off, sparse, cinematic, lavish, unlimited };
constexpr std::array<wire::Case<ImageFrequency>, 5> wireCases(ImageFrequency)
{
    using enum ImageFrequency;
    return {{{off, "off"}, {sparse, "sparse"}, {cinematic, "cinematic"}, {lavish, "lavish"}, {unlimited, "unlimited"}}};
}

// The image service that makes a picture.
enum class ImageProvider { auto_, comfy, codex, grokImagine, openRouter, openAI };
constexpr std::array<wire::Case<ImageProvider>, 6> wireCases(ImageProvider)
{
    using enum ImageProvider;
    return {{{auto_, "auto"}, {comfy, "comfy"}, {codex, "codex"}, {grokImagine, "grok-imagine"}, {openRouter, "openrouter"}, {openAI, "openai"}}};
}

// The kind of a picture.
enum class ShotKind { sheet, portrait, profile, scene, duo, action, lowLight, environment, fullBody, upscale };
constexpr std::array<wire::Case<ShotKind>, 10> wireCases(ShotKind)
{
    using enum ShotKind;
    return {{{sheet, "sheet"}, {portrait, "portrait"}, {profile, "profile"}, {scene, "scene"}, {duo, "duo"}, {action, "action"}, {lowLight, "low-light"}, {environment, "environment"}, {fullBody, "full-body"}, {upscale, "upscale"}}};
}

// The state of a picture job and of the scene image it makes.
enum class ImageJobStatus { queued, running, complete, failed, cancelled };
constexpr std::array<wire::Case<ImageJobStatus>, 5> wireCases(ImageJobStatus)
{
    using enum ImageJobStatus;
    return {{{queued, "queued"}, {running, "running"}, {complete, "complete"}, {failed, "failed"}, {cancelled, "cancelled"}}};
}

// Why a picture job failed.
enum class ImageErrorCategory { auth, rateLimit, provider, timeout, malformed, cancelled, unavailable, storage };
constexpr std::array<wire::Case<ImageErrorCategory>, 8> wireCases(ImageErrorCategory)
{
    using enum ImageErrorCategory;
    return {{{auth, "auth"}, {rateLimit, "rate_limit"}, {provider, "provider"}, {timeout, "timeout"}, {malformed, "malformed"}, {cancelled, "cancelled"}, {unavailable, "unavailable"}, {storage, "storage"}}};
}

// How much weight romance carries in a drafted story.
enum class RomanceWeight { none, background, important, central };
constexpr std::array<wire::Case<RomanceWeight>, 4> wireCases(RomanceWeight)
{
    using enum RomanceWeight;
    return {{{none, "none"}, {background, "background"}, {important, "important"}, {central, "central"}}};
}

// The reader's direction for the next passage.
enum class DirectorIntent { stay, delegate, retone, quieter, rest };
constexpr std::array<wire::Case<DirectorIntent>, 5> wireCases(DirectorIntent)
{
    using enum DirectorIntent;
    return {{{stay, "stay"}, {delegate, "delegate"}, {retone, "retone"}, {quieter, "quieter"}, {rest, "rest"}}};
}

} // namespace Domain
