/*
 * Turns stored story records into what the studio shows or looks up: short labels, voice names,
 * ids, counts and the picture of a turn. The methods are const and build new values, so the
 * records stay as they were. Voice names go through one splitter, and place and person references
 * share one lookup that ends in isRecordID. Enum values become reader text in switches, separate
 * from the wire texts in domainenums.h.
 */
#include "domainmodels.h"

#include <QHash>
#include <QHashFunctions>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>

namespace Domain {

namespace {

// Trims Unicode space separators and tabs only; line breaks stay.
QString trimSpacesAndTabs(const QString& text)
{
    // Separator_Space also covers the no-break space U+00A0, while a line feed is a control
    // character and so ends the trimming.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

struct NameSplit {
    QString head;
    QString tail;
};

// Splits at the first separator (hyphen, en dash, em dash, each between
// spaces) that occurs at all; a blank head means no split.
std::optional<NameSplit> splitVoiceName(const QString& name)
{
    static const std::array<QString, 3> separators{QStringLiteral(" - "), QStringLiteral(" \u2013 "),
                                                   QStringLiteral(" \u2014 ")};
    // List order outranks position in the text: "A – B - C" splits at the hyphen into "A – B" and
    // "C", although the en dash comes first.
    for (const QString& separator : separators) {
        const qsizetype at = name.indexOf(separator);
        if (at < 0)
            continue;
        const QString head = trimSpacesAndTabs(name.left(at));
        // Gives up at once instead of trying the later separators, so a name that starts with a
        // separator stays whole.
        if (head.isEmpty())
            return std::nullopt;
        // The tail may be empty: "Mara - " yields the head "Mara" and no tail.
        return NameSplit{head, trimSpacesAndTabs(name.mid(at + separator.size()))};
    }
    return std::nullopt;
}

// The display name of a reference among records with `id` and `name`.
template <class R>
std::optional<QString> referenceName(const QList<R>& records, const QString& reference)
{
    // QString::trimmed drops Unicode spaces, tabs, U+000A..U+000D, U+0085 and the
    // line and paragraph separators.
    const QString key = reference.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    for (const R& record : records) {
        if (!wire::textEqual(record.id, key))
            continue;
        const QString name = record.name.trimmed();
        if (!name.isEmpty())
            return name;
        // The first record with this id decides. When its name is blank the search stops, and the
        // key is judged below like one that matched nothing.
        break;
    }
    // An unresolved id is hidden, while free text serves as its own name: "location_7" without a
    // record gives nothing, "the old mill" gives "the old mill".
    if (isRecordID(key))
        return std::nullopt;
    return key;
}

} // namespace

QString blurb(Perspective perspective, const QString& protagonist)
{
    switch (perspective) {
    case Perspective::first:
        return QStringLiteral("I, me");
    case Perspective::second:
        return QStringLiteral("you");
    case Perspective::third:
        // Leaves the switch because only the third person needs the protagonist's name.
        break;
    }
    const QString name = protagonist.trimmed();
    return name.isEmpty() ? QStringLiteral("about your character") : QStringLiteral("about ") + name;
}

// ---- Characters and voices ----------------------------------------------

QString SpokenVoice::displayName() const
{
    // Without a split the whole name is returned untrimmed, and tagline() is then empty. "Mara -
    // warm and low" gives "Mara" here and "warm and low" there.
    if (const auto split = splitVoiceName(name))
        return split->head;
    return name;
}

QString SpokenVoice::tagline() const
{
    if (const auto split = splitVoiceName(name))
        return split->tail;
    return {};
}

QString SpokenVoice::soundsLike() const
{
    static const QHash<QString, QString> uses{
        {QStringLiteral("quillmere_story"), QStringLiteral("storytelling")},
        {QStringLiteral("conversational"), QStringLiteral("conversational")},
        {QStringLiteral("characters_animation"), QStringLiteral("character work")},
        {QStringLiteral("informative_educational"), QStringLiteral("explaining")},
        {QStringLiteral("social_media"), QStringLiteral("bright")},
        {QStringLiteral("entertainment_tv"), QStringLiteral("presenting")},
        {QStringLiteral("advertisement"), QStringLiteral("announcing")}};
    static const QHash<QString, QString> ages{{QStringLiteral("young"), QStringLiteral("young")},
                                              {QStringLiteral("middle_aged"), QStringLiteral("middle-aged")},
                                              {QStringLiteral("old"), QStringLiteral("older")}};
    // A value that the table lacks is still shown, with underscores turned into spaces:
    // "late_night" becomes "late night". A missing label stays an empty string.
    const auto translated = [](const QHash<QString, QString>& table, const QString& value) {
        const auto known = table.constFind(value);
        return known != table.cend() ? *known : QString(value).replace(u'_', u' ');
    };
    QStringList parts{labels.value(QStringLiteral("accent")),
                      translated(uses, labels.value(QStringLiteral("use_case"))),
                      translated(ages, labels.value(QStringLiteral("age")))};
    // Drops the missing parts before joining, so no stray dot appears. Accent "british" and use
    // case "social_media" without an age give "british · bright".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

size_t qHash(const CharacterPortrait& portrait, size_t seed)
{
    // Normalizing to form C gives an accented letter the same hash whether it is stored as one
    // code point or as letter plus combining mark. Texts that compare equal must hash equal, or
    // lookups in a hash would miss them.
    return qHashMulti(seed, portrait.characterID.normalized(QString::NormalizationForm_C), portrait.seed,
                      portrait.version.normalized(QString::NormalizationForm_C));
}

// ---- Story time -----------------------------------------------------------

bool TemporalState::isEmpty() const
{
    return currentMoment.isEmpty() && elapsedSinceOpening.isEmpty() && deadlines.isEmpty();
}

// ---- Story memory ---------------------------------------------------------

bool isRecordID(const QString& text)
{
    // A space marks prose, so "item_ of note" is no id. Otherwise the prefix alone decides,
    // case-sensitively, and what follows it is not checked.
    if (text.contains(u' '))
        return false;
    static const std::array<QString, 6> prefixes{QStringLiteral("location_"), QStringLiteral("character_"),
                                                 QStringLiteral("thread_"),   QStringLiteral("fact_"),
                                                 QStringLiteral("item_"),     QStringLiteral("turn_")};
    for (const QString& prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

std::optional<QString> ContinuityState::placeName(const QString& reference) const
{
    return referenceName(locations, reference);
}

std::optional<QString> ContinuityState::personName(const QString& reference) const
{
    return referenceName(characters, reference);
}

QString Fact::statement(const QString& subject, const QString& relation, const QString& object)
{
    QString spoken = relation;
    // Only the relation is rewritten, so hyphens and underscores in subject and object survive:
    // "Mara", "works-for", "the guild" gives "Mara works for the guild".
    spoken.replace(u'-', u' ').replace(u'_', u' ');
    QStringList parts;
    // Skipping empty parts keeps double or trailing spaces out of the sentence.
    for (const QString& part : {subject, spoken, object}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

CharacterSeed Character::dossier() const
{
    // Copies field by field, so a field added to both types must be added here too. The
    // storytellerID keeps the link back to this character.
    CharacterSeed seed;
    seed.name = name;
    seed.pronouns = pronouns;
    seed.age = age;
    seed.role = role;
    seed.appearance = appearance;
    seed.nature = nature;
    seed.history = history;
    seed.desire = desire;
    seed.fear = fear;
    seed.secrets = secrets;
    seed.voice = voice;
    seed.archetypes = archetypes;
    seed.playerOwned = false;
    seed.storytellerID = id;
    return seed;
}

// ---- Memory patches ---------------------------------------------------------

qint64 StatePatch::changeCount() const
{
    // Counts list entries, plus one for each single value that is set. Two upserted facts, an arc
    // summary, a closed deadline and a new current moment make 2 + 1 + 1 + 1 = 5.
    qint64 count = factsUpsert.size() + factsRetire.size() + charactersUpsert.size() + threadsUpsert.size()
                   + threadsClose.size() + locationsUpsert.size() + itemsUpsert.size();
    if (!arcSummary.isEmpty())
        ++count;
    if (temporal) {
        count += temporal->deadlinesUpsert.size() + temporal->deadlinesClose.size();
        if (temporal->currentMoment)
            ++count;
        if (temporal->elapsedSinceOpening)
            ++count;
    }
    return count;
}

// ---- Model attempts ---------------------------------------------------------

QString ModelAttempt::id() const
{
    // An invalid start time counts as 0 seconds. Otherwise milliseconds become seconds with a
    // fraction, so 1500 becomes 1.5.
    const double seconds = startedAt.isValid() ? double(startedAt.toMSecsSinceEpoch()) / 1000.0 : 0.0;
    // Shortest text that reads back as the same double, in plain notation.
    std::array<char, 512> buffer{};
    // A qint64 of milliseconds divided by 1000 has at most 16 digits before the point, so the text
    // fits the buffer. to_chars writes no terminating zero, which is why the length comes from
    // result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                      std::chars_format::fixed);
    QString number = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // Whole seconds print without a point, so 12 becomes "12.0" and the id keeps one number
    // format. A writer call on route "main" at 1500 ms gets "writer|main|1.5".
    if (!number.contains(u'.'))
        number += QStringLiteral(".0");
    const QString roleText = role ? wire::rawValue(*role) : QString();
    return roleText + u'|' + requestedRoute + u'|' + number;
}

QString AdvisorIssue::id() const
{
    // Issues that agree in severity, code and detail share one id.
    return severity + u'|' + code + u'|' + detail;
}

// ---- Turns -------------------------------------------------------------------

std::optional<QuillmereVariant> Turn::selectedVariant() const
{
    for (const QuillmereVariant& variant : variants) {
        if (wire::textEqual(variant.id, selectedVariantID))
            return variant;
    }
    // When no variant has the selected id, the last one stands in; only a turn without variants
    // yields nothing.
    if (variants.isEmpty())
        return std::nullopt;
    return variants.last();
}

// ---- Images -----------------------------------------------------------------

QString label(ShotKind kind)
{
    switch (kind) {
    case ShotKind::sheet: return QStringLiteral("character sheet");
    case ShotKind::portrait: return QStringLiteral("portrait");
    case ShotKind::profile: return QStringLiteral("profile");
    case ShotKind::scene: return QStringLiteral("scene");
    case ShotKind::duo: return QStringLiteral("two characters");
    case ShotKind::action: return QStringLiteral("action");
    case ShotKind::lowLight: return QStringLiteral("low light");
    case ShotKind::environment: return QStringLiteral("environment");
    case ShotKind::fullBody: return QStringLiteral("full body");
    case ShotKind::upscale: return QStringLiteral("upscale");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return {};
}

QString builtInName(ImageProvider provider)
{
    switch (provider) {
    case ImageProvider::auto_: return QStringLiteral("Auto");
    case ImageProvider::comfy: return QStringLiteral("ComfyUI");
    case ImageProvider::codex: return QStringLiteral("Codex");
    case ImageProvider::grokImagine: return QStringLiteral("Grok Imagine");
    case ImageProvider::openRouter: return QStringLiteral("OpenRouter");
    case ImageProvider::openAI: return QStringLiteral("OpenAI");
    }
    return {};
}

bool ImageJob::canRetry() const
{
    // Only jobs that ended without a picture qualify; queued and running ones are still under way.
    return status == ImageJobStatus::failed || status == ImageJobStatus::cancelled;
}

// ---- Story --------------------------------------------------------------------

std::optional<SceneImage> Story::image(const Turn& turn) const
{
    // Walks from the end of the list, so the last matching image wins when a variant has several.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        // An image without a status counts as finished; queued, running, failed and cancelled ones
        // are passed over.
        const bool shown = !it->status || *it->status == ImageJobStatus::complete;
        if (shown && wire::textEqual(it->turnID, turn.id) && wire::textEqual(it->variantID, turn.selectedVariantID))
            return *it;
    }
    return std::nullopt;
}

} // namespace Domain
