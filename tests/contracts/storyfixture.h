/*
 * Supplies one hand-written story document as raw JSON bytes, so that tests can read the wire form
 * without a host. The parts refer to each other by id: turns name their selected version, images
 * name a turn and a version, and continuity entries name the turn they came from. Someone who
 * renames an id has to follow it through these places, because the text is plain data and nothing
 * here checks the links. Full records stand beside sparse ones, so one parse meets both filled and
 * absent fields.
 */
#pragma once

// A realistic story as the host sends it: a cast, two turns with two versions
// each, a memory override, images and a reader layer.

#include <QByteArray>

// Returns the whole document and keeps no state between calls, so callers can edit their bytes
// without touching another caller's. The function is inline because it is defined in a header,
// which lets several source files of one program include it without duplicate definitions. The
// selections are deliberately uneven data: turn_1 has its second version selected and turn_2 its
// first, so code that simply takes the first or the last version gets one of the two turns wrong.
// Both images belong to turn_1 and var_1b, the selected version there.
inline QByteArray fullStoryJson()
{
    // The raw literal needs no escaped quotes and ends only at the closing delimiter, so the text
    // must not contain that sequence. Some values are exact edges: the seed of img_1 is 2^64 - 1,
    // which neither a signed 64-bit integer nor a double can hold exactly. The cartographer
    // attempt ends at 11:00:00.100+02:00, which is 09:00:00.100 UTC and so 100 ms after its start.
    // The roll adds up as 14 + 2 = 16 against a target of 12. Continuity holds " Maren " with
    // blanks around the name, and one keepsake is an empty object.
    static const char json[] = R"json({
  "schemaVersion": 3,
  "id": "story_7f2",
  "revision": 12,
  "title": "The Lantern Road",
  "unknownTopLevel": {"ignored": true},
  "seed": {
    "premise": "A courier carries a lantern that must not go out.",
    "openingImage": "Rain on a toll gate at dusk.",
    "direction": "Keep the prose close and wet.",
    "current": "trust, cost",
    "worldTheme": "lowfantasy",
    "worldSetting": "river-marches",
    "world": "The Marches",
    "tone": "quiet dread",
    "themes": ["duty", "weather"],
    "protagonist": {
      "name": "Ivo", "pronouns": "he/him", "age": "31", "role": "courier",
      "appearance": "soaked wool coat", "nature": "patient", "history": "ex-soldier",
      "desire": "deliver the lantern", "fear": "the dark", "secrets": ["he lost the first lantern"],
      "voice": {"cadence": "clipped", "diction": "plain", "figurativeLanguage": "rare",
                "humor": "dry", "emotionalLeakage": "through his hands", "conflictStyle": "sidesteps",
                "physicalTells": ["rubs his thumb"], "signatureMoves": ["counts steps"],
                "avoid": ["speeches"], "inventedSampleLines": ["Keep walking."]},
      "archetypes": ["ferryman"], "playerOwned": true, "storytellerId": ""
    },
    "companions": [
      {"name": "Maren", "pronouns": "she/her", "age": "", "role": "toll keeper",
       "appearance": "", "nature": "", "history": "", "desire": "", "fear": "",
       "secrets": [], "voice": {}, "archetypes": [], "playerOwned": false, "storytellerId": ""}
    ],
    "others": [],
    "castChanges": ["Maren joins at the gate"]
  },
  "settings": {
    "perspective": "second", "agency": "player", "writer": "atlas", "rules": "gentle",
    "gameMode": "tabletop", "mature": false, "quality": "studio", "responseWords": 320,
    "imageStyle": "ink wash", "autoIllustrate": true, "expression": "restrained",
    "visualsEnabled": true, "imageFrequency": "cinematic", "imageProvider": "grok-imagine",
    "imageWorkflow": "auto", "voiceEnabled": true, "narratorVoiceId": "v_narr",
    "characterVoices": {"character_maren": "v_maren", "character_ivo": "v_ivo"},
    "autoNarrate": false, "autoPortraits": true, "choices": true
  },
  "turns": [
    {
      "id": "turn_1", "sequence": 1,
      "action": {"mode": "continue", "text": ""},
      "variants": [
        {"id": "var_1a", "quillmere": "Rain *hammers* the gate.", "memory": "m1",
         "writerRoute": "primary", "writerModel": "atlas-2", "advisorRoute": "check",
         "advisorNotes": [{"severity": "warning", "code": "pace", "detail": "slow open", "fix": "cut a line"}],
         "patch": {"factsUpsert": [{"id": "fact_gate", "kind": "world", "subject": "gate", "relation": "is_closed",
                                     "object": "at night", "importance": 2, "tags": ["gate"]}],
                   "factsRetire": [], "charactersUpsert": [{"id": "character_maren", "name": "Maren", "mood": "wary",
                   "secrets": [], "playerOwned": false}],
                   "threadsUpsert": [], "threadsClose": [], "locationsUpsert": [], "itemsUpsert": [],
                   "arcSummary": "", "sceneEnded": false,
                   "imageBeat": {"caption": "The gate", "prompt": "toll gate in rain", "characters": ["character_ivo"],
                                 "locationId": "location_gate", "mood": "grim"},
                   "temporal": {"currentMoment": "dusk", "deadlinesUpsert": [{"id": "dl_1", "name": "reach the ford",
                                "due": "midnight", "remaining": "six hours", "status": "open"}], "deadlinesClose": []}},
         "usage": {"provider": "p1", "model": "atlas-2", "inputTokens": 1200, "outputTokens": 310,
                   "cacheRead": 800, "cacheWrite": 0, "cost": 0.0123, "durationMs": 1250.5, "ttftMs": 210},
         "modelAttempts": [
           {"role": "writer", "requestedRoute": "primary", "provider": "p1", "model": "atlas-2", "success": true,
            "failureCategory": null, "detail": "",
            "usage": {"provider": "p1", "model": "atlas-2", "inputTokens": 1200, "outputTokens": 310},
            "startedAt": "2026-12-01T09:00:00.250Z", "completedAt": "2026-12-01T09:00:01.500Z"},
           {"role": "cartographer", "requestedRoute": "side", "success": false, "failureCategory": "rate_limit",
            "usage": {}, "startedAt": "2026-12-01T09:00:00Z", "completedAt": "2026-12-01T11:00:00.100+02:00"}
         ],
         "createdAt": "2026-12-01T09:00:02.000Z", "manual": false,
         "choices": [{"label": "Knock", "description": "Wake the keeper."}, {"label": "Wait", "description": ""}]},
        {"id": "var_1b", "quillmere": "The gate is shut.", "memory": "", "writerRoute": "", "writerModel": "",
         "advisorRoute": "", "advisorNotes": [], "patch": {}, "usage": {}, "modelAttempts": [],
         "createdAt": "2026-12-01T09:05:00Z", "manual": true,
         "experience": {"game": {"sheets": []}, "rolls": [], "director": "retone", "note": "tighter", "resting": false},
         "choices": []}
      ],
      "selectedVariantId": "var_1b",
      "createdAt": "2026-12-01T09:00:00Z", "updatedAt": "2026-12-01T09:05:00Z"
    },
    {
      "id": "turn_2", "sequence": 2,
      "action": {"mode": "act", "text": "I roll to pick the lock.", "director": "stay", "rollId": "roll_1"},
      "variants": [
        {"id": "var_2a", "quillmere": "The lock gives.", "patch": {"arcSummary": "Ivo is through."},
         "usage": {"model": "atlas-2"}, "createdAt": "2026-12-01T09:10:00Z",
         "experience": {"rolls": [{"id": "roll_1", "expression": "d20+2", "label": "Pick the lock",
            "sheetId": "sheet_ivo", "attribute": "Hands", "dice": [14], "modifier": 2, "total": 16,
            "target": 12, "success": true, "sequence": 1, "createdAt": "2026-12-01T09:09:00Z"}],
            "note": "", "resting": true}},
        {"id": "var_2b", "quillmere": "The lock holds.", "patch": {"threadsClose": ["thread_gate"]},
         "usage": {}, "createdAt": "2026-12-01T09:12:00Z"}
      ],
      "selectedVariantId": "var_2a",
      "createdAt": "2026-12-01T09:10:00Z", "updatedAt": "2026-12-01T09:12:00Z"
    }
  ],
  "continuity": {
    "facts": [{"id": "fact_gate", "kind": "world", "subject": "gate", "relation": "is_closed", "object": "at night",
               "importance": 2, "tags": ["gate"], "sourceTurnId": "turn_1", "active": true}],
    "characters": [
      {"id": "character_ivo", "name": "Ivo", "pronouns": "he/him", "age": "31", "role": "courier",
       "voice": {"cadence": "clipped"}, "playerOwned": true, "location": "location_gate",
       "condition": "wet", "mood": "tense", "knowledge": ["the gate closes at night"],
       "relationships": [{"characterId": "character_maren", "dynamic": "wary", "trust": 2, "intimacy": 0, "tension": -1}],
       "active": true, "sourceTurnId": "turn_1"},
      {"id": "character_maren", "name": " Maren ", "voice": {}, "location": "the toll house"}
    ],
    "threads": [{"id": "thread_gate", "title": "Through the gate", "description": "", "urgency": 4, "open": true}],
    "locations": [{"id": "location_gate", "name": "The Toll Gate", "description": "iron", "state": "shut",
                   "tags": [], "sourceTurnId": "turn_1"}],
    "items": [{"id": "item_lantern", "name": "Lantern", "description": "", "ownerId": "character_ivo",
               "locationId": "", "state": "lit", "sourceTurnId": ""}],
    "arcSummaries": [{"id": "arc_1", "throughTurn": 1, "text": "Ivo reaches the gate.", "sourceTurnId": "turn_1"}],
    "temporal": {"currentMoment": "dusk", "elapsedSinceOpening": "an hour",
                 "deadlines": [{"id": "dl_1", "name": "reach the ford", "due": "midnight", "remaining": "six hours",
                                "status": "open", "active": true, "sourceTurnId": "turn_1"}]}
  },
  "continuityOverrides": [
    {"id": "ovr_1", "note": "Maren is older", "patch": {"charactersUpsert": [{"id": "character_maren", "name": "Maren",
     "age": "60", "knowledgeAdd": ["Ivo's name"], "active": true}]}, "createdAt": "2026-12-01T09:20:00.125Z"}
  ],
  "images": [
    {"id": "img_1", "turnId": "turn_1", "variantId": "var_1b", "caption": "The gate", "prompt": "toll gate",
     "style": "ink wash", "mimeType": "image/png", "path": "images/img_1.png", "seed": 18446744073709551615,
     "provider": "comfy", "workflow": "sdxl", "shotKind": "low-light", "status": "complete",
     "referenceImageIds": ["ref_1"], "createdAt": "2026-12-01T09:06:00Z"},
    {"id": "img_2", "turnId": "turn_1", "variantId": "var_1b", "status": "running", "shotKind": "polaroid",
     "createdAt": "2026-12-01T09:07:00Z"}
  ],
  "createdAt": "2026-12-01T08:59:00Z",
  "updatedAt": "2026-12-01T09:20:00.125Z",
  "reader": {
    "origin": {"storyId": "story_1aa", "title": "The First Road", "turnId": "turn_9", "variantId": null,
               "sequence": 9, "excerpt": "He turned back."},
    "rest": {"turnId": "turn_2", "variantId": "var_2a", "createdAt": "2026-12-01T09:15:00Z"},
    "keepsakes": [
      {"id": "ks_1", "kind": "excerpt", "title": "The gate", "text": "Rain hammers the gate.", "note": "",
       "pinned": true, "turnId": "turn_1", "variantId": "var_1b", "createdAt": "2026-12-01T09:16:00Z",
       "updatedAt": null},
      {}
    ],
    "game": {"sheets": [{"id": "sheet_ivo", "name": "Ivo", "description": "courier",
              "attributes": [{"name": "Hands", "modifier": 2}],
              "resources": [{"name": "Luck", "current": 1, "maximum": 3}],
              "inventory": [{"name": "Lantern", "quantity": 1, "note": "must stay lit"}]}],
             "lastRoll": {"id": "roll_1", "expression": "d20+2", "modifier": 2, "total": 16, "sequence": 1,
                          "createdAt": "2026-12-01T09:09:00Z"}},
    "initialRolls": [],
    "rolls": [{"id": "roll_1", "expression": "d20+2", "label": "Pick the lock", "dice": [14], "modifier": 2,
               "total": 16, "sequence": 1, "createdAt": "2026-12-01T09:09:00Z"}]
  }
})json";
    // The constructor copies the bytes up to the terminating zero, so the result owns its data and
    // does not point into the static array. That also means a zero byte inside the text would cut
    // the document short there. The terminator itself is not part of the returned size, and a
    // parser sees nothing after the last brace.
    return QByteArray(json);
}
