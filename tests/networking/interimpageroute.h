/*
 * Answers a GET for a story's turns with the story, its turns and its revision in one body once
 * the access key passes; an unknown id gets a 404.
 */
#pragma once

// Interim first-page route for the change tests until the host's page routes land.

#include "hoststate.h"
#include "stories.h"
#include "storyhost.h"

inline void installInterimPageRoute(storyhost::StoryHost& host)
{
    using namespace storyhost;
    host.route("GET", "/v1/stories/:id/turns", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // Held until the handler returns, because `story` points into the shared state.
        auto guard = host.lock();
        Json* story = findStory(host.state(), request.params.at("id"));
        if (!story)
            return Response::error(404, "story_not_found", "That story is not here.");
        const Json answer = storyForAnswer(*story);
        return Response::json(200, Json{{"story", answer}, {"turns", answer["turns"]}, {"revision", answer["revision"]}});
    });
}
