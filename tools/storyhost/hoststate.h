#pragma once

// What the stand-in host remembers between requests. Route files read and
// change it under StoryHost::lock().

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace storyhost {

struct HostState {
    // Health as reported by GET /v1/health.
    bool writerAvailable = true;
    bool helperAvailable = true;
    bool portraitsReady = true;
    bool comfyReady = false;
    // The writers GET /v1/health offers (the value of "writers"); by default one.
    nlohmann::ordered_json writers = defaultWriters();
    static nlohmann::ordered_json defaultWriters();

    // ---- Stories (stories.h) ----
    // Every story as the host keeps it: literal-key JSON with all its turns.
    std::map<std::string, nlohmann::ordered_json> stories;
    // Access keys the host has issued; "Authorization: Bearer <key>" must name one.
    std::set<std::string> accessKeys{"qm-test-key-0123456789abcdefghijklmnopqrstuvwxyz"};
    // Stories kept for one access key: only that key's library lists them. A
    // story without an entry is listed for every key.
    std::map<std::string, std::string> storyKeys;  // story id -> access key
    // Library listing fields set by tests, replacing what GET /v1/stories would
    // derive from the story ("title", "premise", "lastExcerpt", "turnCount",
    // "hasImage", "updatedAt"): story id -> object of the fields to list as given.
    std::map<std::string, nlohmann::ordered_json> listedFields;

    // ---- Passages being written (turns.cpp) ----
    struct LivePassage {
        bool isRetry = false;        // rewriting the latest passage
        std::string prose;           // what the writer produces, streamed word by word
        bool keepOpen = false;       // stall after the prose instead of settling
        // The move the new turn carries once settled (a continue when null).
        nlohmann::ordered_json action;
    };
    // A passage under way for a story: a new turn or retry is refused with
    // "generation_in_progress", and the live route streams it.
    std::map<std::string, LivePassage> livePassages;

    // What the host does with a passage whose stream it dropped.
    enum class DroppedPassage {
        finished,      // wrote it into the story all the same
        stillWriting,  // keeps writing it: the live route streams and settles it
        nothing,       // wrote nothing
    };
    struct TurnFault {
        // Frames sent before the connection drops.
        int framesBeforeDrop = 0;
        DroppedPassage outcome = DroppedPassage::nothing;
        // A passage still being written says it is a rewrite.
        bool liveAsRewrite = false;
    };
    // Per story: the next turn or retry requests drop their stream so.
    std::map<std::string, std::vector<TurnFault>> turnFaults;
    // Frames of these kinds (unknown to the app) follow the first phase frame
    // of every new passage's stream, to fill the app's notice log.
    std::vector<std::string> extraFrameKinds;
    // The "after" of every live request, in order ("" when none was sent).
    std::vector<std::string> liveAfters;

    // ---- Story reads (library.cpp) and the helper (helper.cpp) ----
    // By story id; a story without an entry has the default memory document,
    // no saved points and an empty helper thread.
    std::map<std::string, std::string> memories;
    std::map<std::string, nlohmann::ordered_json> savepoints;     // list of saved points
    // Saved point id -> the story's turns when it was saved.
    std::map<std::string, nlohmann::ordered_json> savepointTurns;
    // Story id -> its turns before the last restore, while that restore can be undone.
    std::map<std::string, nlohmann::ordered_json> undoTurns;
    std::map<std::string, nlohmann::ordered_json> helperThreads;  // list of exchanges
    // How the helper answers one exact question (any story); an unscripted
    // question gets the plain answer.
    struct AssistScript {
        std::vector<std::string> lines;  // sent verbatim, each followed by "\n"
        int dropAfter = -1;              // >= 0: the connection drops after this many lines
        bool stall = false;              // after the lines, silence until the client leaves
        // Applied to the story just before a line whose kind is "done" (or at the end):
        int removeTurns = 0;                         // the last N passages go
        std::optional<std::string> direction;        // the seed's notes for the writer
        std::optional<nlohmann::ordered_json> cast;  // fields of the seed's protagonist
        bool bumpRevision = false;                   // the revision moves even with nothing else
        std::string repair;                          // the note kept with the stored exchange
    };
    std::map<std::string, AssistScript> assistScripts;
    // The demo's helper: a question about removing proposes the latest
    // passage, one about notes changes the seed's direction.
    bool demoHelper = false;
    // Answers the client left before they ended (a Stop, a closed sheet).
    int assistsAbandoned = 0;

    // ---- Sign-in (auth.cpp) ----
    struct PendingCode {
        std::string code;
        int wrongTries = 0;
    };
    std::map<std::string, PendingCode> pendingCodes;           // by e-mail address
    std::map<std::string, std::string> linkTokens;             // link token -> e-mail address
    std::set<std::string> spentLinks;
    std::map<std::string, nlohmann::ordered_json> accounts;    // by e-mail address
    // Access key -> e-mail address. A key without an owner gets an account of
    // its own when "auth/me" first names it (the test key: reader@quillmere.test).
    std::map<std::string, std::string> keyOwners;

    // ---- Story changes, images, portraits, voices, account (changes.cpp, images.cpp, account.cpp) ----
    int createdStories = 0;
    int forkedStories = 0;
    int importedStories = 0;
    int keptKeepsakes = 0;
    int savedPlaces = 0;
    int imageJobCount = 0;
    std::map<std::string, nlohmann::ordered_json> imageJobs;             // story id -> array of jobs
    std::map<std::string, nlohmann::ordered_json> visualBibles;          // "story/character" -> bible
    std::map<std::string, nlohmann::ordered_json> portraits;             // story id -> {character id: portrait}
    std::map<std::string, nlohmann::ordered_json> pendingPortraits;      // story id -> array of character ids
    // What GET account answers: the reader's plan, its billing status and usage.
    struct AccountAnswer {
        std::string plan = "quill";
        std::string planName = "Quill";
        std::string status = "active";
        bool canWrite = true;
        bool paused = false;
        long long turnsUsed = 1234;
        long long turnsIncluded = 2000;
        std::string renewsAt = "2026-12-12T10:00:00Z";
        bool cancelAtPeriodEnd = false;
        // One key the answer leaves out ("": none), to see a broken answer refused.
        std::string leftOutKey;
    };
    AccountAnswer account;
    // Answers given before `account`, one per read, oldest first: a plan that
    // shows only after a few reads, as after a checkout.
    std::deque<AccountAnswer> queuedAccounts;
    // Scene picture bytes scripted per image id, answered before the built-in ones.
    struct ScriptedPicture {
        int status = 200;
        std::string body;
    };
    std::map<std::string, ScriptedPicture> scriptedPictures;             // image id -> answer

    // ---- What tests switch to see the app cope (changes.cpp, images.cpp, library.cpp) ----
    // False: GET world-themes answers 404, as a host without world themes does.
    bool offersWorldThemes = true;
    // What GET world-themes lists (the value of "themes").
    nlohmann::ordered_json worldThemes = defaultWorldThemes();
    static nlohmann::ordered_json defaultWorldThemes();
    // The first reads of each story made by POST /v1/stories fail this many
    // times with a 500, though the story was made.
    int createdStoryFailedReads = 0;
    std::map<std::string, int> failingReads;  // story id -> reads still to fail
    // Each read of a story's image jobs moves every active job on one step
    // first (queued, running, complete); a completed job's picture joins the story.
    bool imageJobsMoveOn = true;
    // A pending portrait is listed as pending by this many reads of the
    // portraits, then drawn.
    int portraitPendingReads = 1;
    std::map<std::string, int> portraitPendingSeen;  // "story/character" -> reads so far
    // ---- Reading aloud (voices.cpp) ----
    // True: tts and voice samples answer silent MPEG audio a player decodes
    // (the demo, and tests that play it); false: they echo the request.
    bool speaksAudio = false;
    // The answer of GET voices; none: the house voices, enabled.
    std::optional<nlohmann::ordered_json> voicesAnswer;
    // Where the billing pages live; tests point it elsewhere to see a destination refused.
    std::string billingOrigin = "https://checkout.pay.quillmere.test";

    // ---- Story paths (paths.cpp) ----
    // When set, GET paths answers this catalogue verbatim instead of the one
    // built from the stories (broken links, duplicate ids, loops, deep chains).
    std::optional<nlohmann::ordered_json> pathCatalog;

    // ---- The update manifest (downloads.cpp) ----
    // What GET /downloads.json answers: by default a ready build 1 for each
    // platform, nothing newer than the app's default build.
    nlohmann::ordered_json downloads = defaultDownloads();
    static nlohmann::ordered_json defaultDownloads();

    // ---- Player memory (playermemory.cpp) ----
    // One record per signed-in account (by the key's owner, else the key).
    std::map<std::string, nlohmann::ordered_json> playerMemories;

    // ---- New-story drafts and pictures (images.cpp) ----
    // The companions every draft fill suggests (the value of
    // "suggestedCompanions"); none: one named cartographer.
    std::optional<nlohmann::ordered_json> suggestedCompanions;
    // The answer of GET image-capabilities; none: automatic and Comfy, the
    // latter available while comfyReady.
    std::optional<nlohmann::ordered_json> imageCapabilities;
};

} // namespace storyhost
