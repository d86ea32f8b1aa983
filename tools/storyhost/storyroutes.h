#pragma once

// Helpers shared by the route files that change or read one stored story.

#include "stories.h"
#include "storyhost.h"

#include <optional>

namespace storyhost {

// The request body as a JSON object, or none.
inline std::optional<Json> objectBody(const Request& request)
{
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

// Runs `change` on the stored story named by the ":id" parameter under the
// host's lock, after the access key and the story's existence have been checked.
template <class Change>
Response withStory(StoryHost& host, const Request& request, Change change)
{
    if (auto refused = requireAccessKey(host, request))
        return *refused;
    auto guard = host.lock();
    Json* story = findStory(host.state(), request.params.at("id"));
    if (!story)
        return Response::error(404, "story_not_found", "That story is not here.");
    return change(*story, host.state());
}

} // namespace storyhost
