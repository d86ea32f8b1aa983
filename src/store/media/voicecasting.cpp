/*
 * Turns a character's free text into a casting role, and a role into the voice names that suit it.
 * The role, nature, mood and archetypes are searched for villain words, then for elder words; the
 * age text can also make an elder, and the pronouns count only when neither test matched. The word
 * and name lists are static locals built on first use, so the references handed out stay valid,
 * and no call depends on an earlier one.
 */
#include "media/voicecasting.h"

#include <array>

// Casting is plain substring search over lower-cased text: "new arrival"
// holds "rival" and casts a villain, as the words of a role often run together.

namespace {

// Entries here and in the elder list must be lower-case: the search is case-sensitive and runs
// over text that was lowered first.
const std::array<QString, 10>& villainWords()
{
    static const std::array<QString, 10> words{
        QStringLiteral("villain"), QStringLiteral("antagonist"), QStringLiteral("nemesis"), QStringLiteral("tyrant"),
        QStringLiteral("enemy"),   QStringLiteral("rival"),      QStringLiteral("traitor"), QStringLiteral("betrayer"),
        QStringLiteral("murderer"), QStringLiteral("killer")};
    return words;
}

const std::array<QString, 9>& elderWords()
{
    static const std::array<QString, 9> words{
        QStringLiteral("elder"),       QStringLiteral("elderly"),     QStringLiteral("ancient"),
        QStringLiteral("venerable"),   QStringLiteral("grandmother"), QStringLiteral("grandfather"),
        QStringLiteral("crone"),       QStringLiteral("patriarch"),   QStringLiteral("matriarch")};
    return words;
}

template <size_t N>
bool containsAny(const QString& text, const std::array<QString, N>& words)
{
    for (const QString& word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

QString trimmedOfSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text.toString();
}

} // namespace

namespace VoiceCastings {

VoiceCasting casting(const Domain::Character& character)
{
    // The spaces between the fields keep words of neighbouring fields apart: "model" followed by
    // "derelict" would otherwise join into text that holds "elder".
    const QString text = QStringList{character.role, character.nature, character.mood,
                                     character.archetypes.join(u' ')}
                             .join(u' ')
                             .toLower();
    // The order of the tests settles mixed characters: a tyrant who is also a patriarch becomes a
    // villain, and a grandmother with "she/her" becomes an elder, not a female lead.
    if (containsAny(text, villainWords()))
        return VoiceCasting::villain;
    if (containsAny(text, elderWords()) || isElderly(character.age))
        return VoiceCasting::elder;
    const QString subject = pronounSubject(character.pronouns);
    if (subject == QLatin1String("she"))
        return VoiceCasting::femaleLead;
    if (subject == QLatin1String("he"))
        return VoiceCasting::maleLead;
    // Reached with no pronouns or with others, such as "they/them".
    return VoiceCasting::neutral;
}

QString rawValue(VoiceCasting casting)
{
    switch (casting) {
    case VoiceCasting::narrator: return QStringLiteral("narrator");
    case VoiceCasting::femaleLead: return QStringLiteral("femaleLead");
    case VoiceCasting::maleLead: return QStringLiteral("maleLead");
    case VoiceCasting::villain: return QStringLiteral("villain");
    case VoiceCasting::elder: return QStringLiteral("elder");
    case VoiceCasting::neutral: return QStringLiteral("neutral");
    }
    return {};
}

const QStringList& preferredNames(VoiceCasting casting)
{
    static const QStringList narrator{QStringLiteral("George")};
    static const QStringList femaleLead{QStringLiteral("Sarah"), QStringLiteral("Lily")};
    static const QStringList maleLead{QStringLiteral("Charlie"), QStringLiteral("Eric")};
    static const QStringList villain{QStringLiteral("Callum"), QStringLiteral("Adam")};
    static const QStringList elder{QStringLiteral("Roger")};
    static const QStringList neutral{QStringLiteral("River")};
    switch (casting) {
    case VoiceCasting::narrator: return narrator;
    case VoiceCasting::femaleLead: return femaleLead;
    case VoiceCasting::maleLead: return maleLead;
    case VoiceCasting::villain: return villain;
    case VoiceCasting::elder: return elder;
    case VoiceCasting::neutral: return neutral;
    }
    // Reached only by a value outside the enumerators; a reference must still be returned, so the
    // neutral list stands in.
    return neutral;
}

bool isElderly(const QString& age)
{
    const QString text = age.toLower();
    if (containsAny(text, elderWords()) || text.contains(QLatin1String("old")))
        return true;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // The whole run of digits is taken as one number, so "1960" is read as 1960 and is out of
        // range instead of matching through its "60".
        while (i < text.size() && text[i].isNumber())
            ++i;
        bool read = false;
        const qlonglong value = QStringView(text).mid(start, i - start).toLongLong(&read, 10);
        // A run that does not parse, for instance one too long for the type, leaves `read` false,
        // and the scan moves on to the next run. In "45 to 62" the 45 fails the range and the 62
        // then succeeds.
        if (read && value >= 60 && value <= 120)
            return true;
    }
    return false;
}

QString pronounSubject(const QString& pronouns)
{
    // The first piece between slashes that is not empty ("/she/her" gives "she").
    for (const QStringView piece : QStringView(pronouns).split(u'/', Qt::SkipEmptyParts))
        return trimmedOfSpacesAndTabs(piece).toLower();
    return {};
}

} // namespace VoiceCastings
