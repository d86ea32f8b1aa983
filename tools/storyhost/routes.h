#pragma once

// Each group of the host's routes lives in a file of its own and is installed here.

namespace storyhost {
class StoryHost;

void installRoutes(StoryHost& host);
void installHealthRoutes(StoryHost& host);
void installTurnRoutes(StoryHost& host);
void installLibraryRoutes(StoryHost& host);
void installHelperRoutes(StoryHost& host);
void installAuthRoutes(StoryHost& host);
void installChangeRoutes(StoryHost& host);
void installImageAndDraftRoutes(StoryHost& host);
void installVoiceRoutes(StoryHost& host);
void installAccountRoutes(StoryHost& host);
void installDownloadRoutes(StoryHost& host);
void installPathRoutes(StoryHost& host);
void installPlayerMemoryRoutes(StoryHost& host);
} // namespace storyhost
