#pragma once

// Narration: the pure text functions that prepare story prose for reading
// aloud. A passage is cut into pieces that each fit one speech request (a
// UTF-8 byte limit) and end at a sentence wherever they can; the voice of a
// passage is chosen from the story's settings; and a short quoted line is
// found for auditioning a character's voice.
//
// Byte limits count UTF-8 bytes; character limits count user-perceived
// characters (grapheme clusters). Nothing here keeps state.

#include "story.h"
#include "turn.h"

#include <QString>
#include <QStringList>

#include <optional>

class Narration {
public:
    // The byte limit of one speech request.
    static constexpr int pieceByteLimit = 4600;

    // The pieces to speak, in reading order; none for blank text. A piece
    // exceeds `byteLimit` only when it is one word longer than the limit.
    static QStringList pieces(const QString& text, int byteLimit);
    // One cast member changed by the passage with a voice of its own reads
    // it; otherwise the narrator's voice (possibly empty).
    static QString voiceID(const Domain::QuillmereVariant& variant, const Domain::StorySettings& settings);
    // The first long enough quotation in the newest line naming `name`, at
    // most `limit` characters; empty when there is none.
    static QString spokenLine(const QString& name, const Domain::Story& story, int limit);

    // ---- The steps, public for their tests ----
    // The sentences, each with the spaces and line breaks after it; they
    // rejoin to the text exactly.
    static QStringList sentences(const QString& text);
    // A sentence cut at single spaces into chunks within `limit` bytes
    // (every chunk but the last ends with one space); words are never cut.
    static QStringList fit(const QString& sentence, int limit);
    // Whether `text` names `name` as a whole word, ignoring case and accents.
    static bool mentions(const QString& name, QStringView text);
    // The first quotation of at least 12 characters, cut to `limit` characters.
    static std::optional<QString> quotedLine(QStringView text, int limit);

    // The UTF-8 size of `text`, counted without encoding it.
    static qsizetype utf8Size(QStringView text);
};
