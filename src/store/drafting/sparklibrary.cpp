/*
 * Keeps three lists in memory (saved ideas, offered ideas, hidden ids) and derives what is shown
 * by filtering the first two through the third. Changes follow one path: copy a list, edit the
 * copy, pass it to a setter that names the signal to raise, then write it to the settings in a
 * separate step. The setters store nothing themselves, so a change to saved ideas or hidden ids
 * needs both steps. Offered ideas are never stored.
 */
#include "drafting/sparklibrary.h"

#include "observed.h"
#include "wirecodec.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QUuid>

namespace {
const QString personalKey = QStringLiteral("sparks.personal");
// One list for the whole device: switching readers leaves it as it is.
const QString hiddenKey = QStringLiteral("sparks.hidden");
} // namespace

// These ids end up in the stored hidden list, so renaming one would bring back an idea the reader
// had hidden.
QList<Spark> SparkLibrary::builtIn()
{
    const auto spark = [](const char* id, const char* premise) {
        return Spark{QString::fromUtf8(id), QString::fromUtf8(premise), false};
    };
    return {
        spark("lighthouse", "A lighthouse nine years dark, and a letter that arrives anyway."),
        spark("late-train", "The last train of the night does not stop where it is supposed to."),
        spark("orchard", "Ninety failing acres, three grafting knives, and a debt nobody will name."),
        spark("winter-court", "The winter court sends its invitation to the least important member of the delegation."),
        spark("fever", "A fever reaches the valley eight days ahead of the physician's cart."),
        spark("bad-road", "A decent inn on a bad road, and four riders asking for a room that was promised."),
        spark("workshop", "Something assembled in a college workshop nineteen months ago has learned to read."),
        spark("new-coast", "A coastline appears on the survey where the charts show open water."),
        spark("nine-minutes", "Every clock in the house runs nine minutes fast, and no living hand set the hour."),
        spark("balanced-ledger", "A debt collector's ledger balances for the first time in eleven years."),
    };
}

namespace {

// The saved ideas under `key`; none when missing or unreadable (the next
// save overwrites unreadable ones).
QList<Spark> readPersonal(const QSettings& defaults, const QString& key)
{
    const QVariant stored = defaults.value(key);
    if (!stored.isValid())
        return {};
    try {
        return JsonDecoder::quorlin().decode<QList<Spark>>(stored.toByteArray());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

SparkLibrary::SparkLibrary(QSettings& defaults, QObject* parent)
    : QObject(parent)
    , m_offered(builtIn())
    , m_defaults(defaults)
    , m_personalKey(personalKey)
{
    // Assigned directly rather than through the setters, as nothing can be connected to the
    // signals during construction.
    m_personal = readPersonal(m_defaults, m_personalKey);
    const QStringList hidden = m_defaults.value(hiddenKey).toStringList();
    m_hidden = QSet<QString>(hidden.begin(), hidden.end());
}

// The suffix is 64 hex digits, so no reader's key equals the bare device-wide one; `setReader`
// relies on this to tell whether a reader was set before. It also keeps out slashes, which
// QSettings reads as group separators.
QString SparkLibrary::personalKeyOf(const QString& identity)
{
    // A digest: an identity is the host's account id, which may hold any character.
    return personalKey + u'.'
        + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void SparkLibrary::setReader(const QString& identity, bool signedIn, bool sameKey)
{
    const QString key = personalKeyOf(identity);
    // The same reader again normally changes nothing. The exception is a reader set while signed
    // out who now signs in under the same identity: the device-wide ideas, left alone until then,
    // still have to be taken over.
    if (key == m_personalKey && !(signedIn && m_defaults.contains(personalKey)))
        return;
    QList<Spark> personal = readPersonal(m_defaults, key);
    // Appends what `from` holds behind the ideas already gathered, matching by premise because ids
    // differ between copies. With [A] under the new key, [B, A] under the previous identity and
    // [C] device-wide, the result is [A, B, C].
    const auto takeOver = [&](const QString& from) {
        for (const Spark& earlier : readPersonal(m_defaults, from)) {
            const bool known = std::any_of(personal.begin(), personal.end(),
                                           [&](const Spark& s) { return s.premise == earlier.premise; });
            if (!known)
                personal.append(earlier);
        }
        m_defaults.remove(from);
    };
    bool moved = false;
    // The same key's reader, known by a new identity, keeps their ideas.
    if (sameKey && signedIn && m_personalKey != personalKey && m_personalKey != key) {
        takeOver(m_personalKey);
        moved = true;
    }
    // The ideas of the time before ideas were kept per reader belong to the
    // first reader who signs in; the device-wide key goes with the move.
    if (signedIn && m_defaults.contains(personalKey)) {
        takeOver(personalKey);
        moved = true;
    }
    // Switched only after the previous key was read above, and before persisting, because
    // `persistPersonal` writes under `m_personalKey`; otherwise the merged list would land under
    // the old key.
    m_personalKey = key;
    setPersonal(personal);
    if (moved)
        persistPersonal();
}

void SparkLibrary::setPersonal(const QList<Spark>& personal)
{
    assignObserved(this, m_personal, personal, &SparkLibrary::personalChanged);
}

void SparkLibrary::setHidden(const QSet<QString>& hidden)
{
    assignObserved(this, m_hidden, hidden, &SparkLibrary::hiddenChanged);
}

void SparkLibrary::setOffered(const QList<Spark>& offered)
{
    assignObserved(this, m_offered, offered, &SparkLibrary::offeredChanged);
}

void SparkLibrary::offer(const QStringList& premises, const QString& world)
{
    QList<Spark> sparks;
    for (const QString& premise : premises) {
        const QString trimmed = premise.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Joined by hand: a world key may itself hold "%1".
        const QString id = QStringLiteral("world.") + world + u'.' + QString::number(sparks.size());
        sparks.append(Spark{id, trimmed, false});
    }
    if (sparks.isEmpty())
        return;
    setOffered(sparks);
}

// Expects a trimmed argument, since stored premises are trimmed and the comparison is exact, case
// included.
bool SparkLibrary::holdsPremise(const QString& trimmedPremise) const
{
    const auto holds = [&](const QList<Spark>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Spark& s) { return s.premise == trimmedPremise; });
    };
    return holds(m_personal) || holds(m_offered);
}

bool SparkLibrary::save(const QString& premise)
{
    const QString trimmed = premise.trimmed();
    if (trimmed.isEmpty() || holdsPremise(trimmed))
        return false;
    QList<Spark> personal = m_personal;
    // A fresh random id keeps a new idea visible even after `hideAll`, which hides only the ids
    // present at that moment.
    personal.prepend(Spark{QStringLiteral("personal-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                           trimmed, true});
    setPersonal(personal);
    persistPersonal();
    return true;
}

bool SparkLibrary::contains(const QString& premise) const
{
    const QString trimmed = premise.trimmed();
    return !trimmed.isEmpty() && holdsPremise(trimmed);
}

void SparkLibrary::hide(const Spark& spark)
{
    if (spark.isPersonal) {
        QList<Spark> personal = m_personal;
        // Matched by id alone, and gone for good: `restoreAll` cannot bring it back.
        personal.removeIf([&](const Spark& s) { return s.id == spark.id; });
        setPersonal(personal);
        persistPersonal();
        return;
    }
    QSet<QString> hidden = m_hidden;
    hidden.insert(spark.id);
    setHidden(hidden);
    persistHidden();
}

// Unlike `hide`, this deletes no personal idea, only marks its id, so `restoreAll` shows it again.
// Ids hidden earlier, such as those of another world's ideas, stay in the set.
void SparkLibrary::hideAll()
{
    QSet<QString> hidden = m_hidden;
    for (const Spark& s : m_personal)
        hidden.insert(s.id);
    for (const Spark& s : m_offered)
        hidden.insert(s.id);
    setHidden(hidden);
    persistHidden();
}

void SparkLibrary::restoreAll()
{
    setHidden({});
    persistHidden();
}

QList<Spark> SparkLibrary::visible() const
{
    QList<Spark> shown;
    for (const QList<Spark>* list : {&m_personal, &m_offered}) {
        for (const Spark& s : *list) {
            if (!m_hidden.contains(s.id))
                shown.append(s);
        }
    }
    return shown;
}

bool SparkLibrary::isFullyHidden() const
{
    // With no ideas at all `visible` is empty too, which must not count as everything being
    // hidden.
    if (m_personal.isEmpty() && m_offered.isEmpty())
        return false;
    return visible().isEmpty();
}

void SparkLibrary::persistPersonal()
{
    QByteArray data;
    try {
        data = JsonEncoder::quorlin().encode(m_personal);
    } catch (const std::exception&) {
        // A list that cannot be encoded leaves the stored one untouched, while memory keeps the
        // new one.
        return;
    }
    m_defaults.setValue(m_personalKey, data);
    m_defaults.sync();
}

void SparkLibrary::persistHidden()
{
    QStringList ids(m_hidden.begin(), m_hidden.end());
    // A QSet has no fixed iteration order; sorting makes equal sets store as equal lists.
    ids.sort();
    m_defaults.setValue(hiddenKey, ids);
    m_defaults.sync();
}
