#include "drafting/draftstore.h"

#include "regularfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One copy of this run: its bytes, or the value they are encoded from, by
// whichever thread needs them first (the background writer, or a read of the
// copy), once. While the value cannot be encoded, the copy it took the place
// of stands for it.
class EncodedCopy {
public:
    using Encode = std::function<std::optional<QByteArray>()>;
    explicit EncodedCopy(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    EncodedCopy(Encode encode, std::shared_ptr<EncodedCopy> before)
        : m_encode(std::move(encode)), m_before(std::move(before))
    {
    }
    std::optional<QByteArray> bytes()
    {
        std::call_once(m_once, [this] {
            if (m_encode)
                m_bytes = std::exchange(m_encode, nullptr)();
            // Encoded: the copy before it is no longer needed.
            if (m_bytes)
                m_before.reset();
        });
        if (m_bytes)
            return m_bytes;
        return m_before ? m_before->bytes() : std::nullopt;
    }

private:
    std::once_flag m_once;
    Encode m_encode;
    std::optional<QByteArray> m_bytes;
    std::shared_ptr<EncodedCopy> m_before;
};

namespace {
const QString identityPrefix = QStringLiteral("draft.identity.");

// Whether `path` or a folder between it and `root` is a symbolic link.
bool linkBelow(const QString& root, const QString& path)
{
    for (QString at = path; at.size() > root.size(); at = QFileInfo(at).path()) {
        if (QFileInfo(at).isSymLink())
            return true;
    }
    return false;
}

// Puts `bytes` in place at `path`, a file inside `root`, through no link.
bool writeCopy(const QString& root, const QString& path, const QByteArray& bytes)
{
    // Nothing is written through a link: one among the folders could lead
    // outside the root, and QSaveFile would replace a link's target rather
    // than the link, so a link in the copy's place goes first.
    const QString folder = QFileInfo(path).path();
    if (linkBelow(root, folder) || !QDir().mkpath(folder))
        return false;
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    // The file holds these very bytes already (an editor shown again saves
    // what it has just read): reading them costs far less than a synced
    // write, which held the window up as a story opened.
    if (RegularFile::read(path, {.maxBytes = bytes.size(), .followLinks = false, .exactSize = true}).bytes == bytes)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The writes are buffered: a full disk shows only when the buffer is
    // flushed, and commit() would otherwise put a truncated copy in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The copies written off the main thread, one at a time in the order they
// were asked for, by one writer for the whole process. A store reading,
// writing or removing a copy itself waits only for that copy: a copy not yet
// begun is dropped when it is written in place or removed, one being written
// is waited for. Waiting for every copy held a story's opening up on the
// previous story's synced reading place. The writer is a plain thread joined
// when the program ends, so the last copy asked for is on disk (and the
// thread gone) before anything after main() runs.
class BackgroundCopies {
public:
    static BackgroundCopies& instance()
    {
        static BackgroundCopies copies;
        return copies;
    }
    ~BackgroundCopies()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_writer.joinable())
            m_writer.join();
    }
    void write(const QString& root, const QString& path, std::shared_ptr<EncodedCopy> copy,
               std::function<void(bool)> written)
    {
        {
            std::lock_guard lock(m_mutex);
            // Not written yet: the newer copy is written in its place.
            if (!m_waiting.contains(path))
                m_queue.push_back({root, path});
            m_waiting.insert(path, Waiting{std::move(copy), std::move(written)});
            if (!m_writer.joinable())
                m_writer = std::thread([this] { run(); });
        }
        m_changed.notify_all();
    }
    // Until no copy of `path` is waiting or being written.
    void finish(const QString& path)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_waiting.contains(path) && m_writingPath != path; });
    }
    // As finish, but a copy of `path` not yet begun is never written.
    void drop(const QString& path)
    {
        std::unique_lock lock(m_mutex);
        m_waiting.remove(path);
        m_changed.wait(lock, [&] { return m_writingPath != path; });
    }
    // Until every copy asked for is written.
    void finish()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && m_writingPath.isNull(); });
    }

private:
    struct Copy {
        QString root;
        QString path;
    };
    struct Waiting {
        std::shared_ptr<EncodedCopy> copy;
        std::function<void(bool)> written;
    };
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            const Copy copy = m_queue.front();
            m_queue.pop_front();
            const auto waiting = m_waiting.constFind(copy.path);
            if (waiting == m_waiting.constEnd()) {
                // Dropped: written in place or removed since.
                m_changed.notify_all();
                continue;
            }
            const Waiting next = *waiting;
            m_waiting.erase(waiting);
            m_writingPath = copy.path;
            lock.unlock();
            // Encoded here, not on the thread that asked: a long text took
            // the window's time. One that cannot be encoded leaves the copy
            // before it, which is written in its place if it was not.
            const std::optional<QByteArray> bytes = next.copy->bytes();
            const bool ok = bytes && writeCopy(copy.root, copy.path, *bytes);
            if (next.written)
                next.written(ok);
            lock.lock();
            m_writingPath = QString();
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Copy> m_queue;
    QHash<QString, Waiting> m_waiting;
    // The copy being written; null while none is.
    QString m_writingPath;
    bool m_stopping = false;
    std::thread m_writer;
};

// Longer components are shortened to a prefix and a digest, so that a long
// section title still fits in a file name.
constexpr qsizetype maxComponentBytes = 160;
constexpr qsizetype keptPrefixBytes = 80;

// The bytes of `text` with each lone surrogate encoded on its own (as UTF-8
// would encode its code point), so that distinct texts never share bytes;
// for text without lone surrogates these are exactly its UTF-8 bytes.
QByteArray distinctBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        bytes += QStringView(text).sliced(from, i - from).toUtf8();
        const char16_t u = c.unicode();
        bytes += char(0xE0 | (u >> 12));
        bytes += char(0x80 | ((u >> 6) & 0x3F));
        bytes += char(0x80 | (u & 0x3F));
        from = i + 1;
    }
    bytes += QStringView(text).sliced(from).toUtf8();
    return bytes;
}

QString digestHex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(distinctBytes(text), QCryptographicHash::Sha256).toHex());
}

// The length of `name` as the file system is given it.
qsizetype fileNameBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

// Escapes one character: "%" and two hex digits, or four for a lone surrogate.
QString escaped(char16_t u)
{
    return QStringLiteral("%%1").arg(int(u), u > 0xff ? 4 : 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString DraftEditor::memorySection(const QString& title)
{
    return QStringLiteral("memory:section:") + title;
}

QString DraftEditor::canonicalAppearance(const QString& characterID)
{
    return QStringLiteral("appearance:") + characterID;
}

QString DraftEditor::castMember(const QString& id)
{
    return QStringLiteral("cast:") + id;
}

DraftStore::DraftStore(QSettings& defaults, const QString& directory, qint64 maxCopyBytes)
    : m_defaults(defaults), m_maxCopyBytes(maxCopyBytes)
{
    const QString root = directory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QuillmereDrafts")
        : directory;
    m_directory = QDir::cleanPath(QDir(root).absolutePath());
}

DraftStore::~DraftStore()
{
    BackgroundCopies::instance().finish();
}

QString DraftStore::identitySettingKey(const QString& key)
{
    if (key.isEmpty())
        return identityPrefix;
    return identityPrefix + digestHex(key);
}

QString DraftStore::escapedComponent(const QString& component)
{
    // "%" alone and "%~" never come out of escaping a short name, so the three
    // special forms cannot collide with an escaped ordinary one.
    if (component.isEmpty())
        return QStringLiteral("%");
    if (component == QLatin1String("."))
        return QStringLiteral("%2E");
    if (component == QLatin1String(".."))
        return QStringLiteral("%2E%2E");

    // A lone surrogate has no UTF-8 form of its own (the file system would be
    // given a replacement character, the same for every one), so it is
    // escaped as its code; escapes of four digits always start with "D", those
    // of two never do. What is left is whole UTF-8 text.
    QString out;
    out.reserve(component.size());
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < component.size() && component.at(i + 1).isLowSurrogate()) {
            out += c;
            out += component.at(++i);
        } else if (c.isSurrogate() || u == u'%' || u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f) {
            out += escaped(u);
        } else {
            out += c;
        }
    }
    if (fileNameBytes(out) <= maxComponentBytes)
        return out;

    QString prefix;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Keep surrogate pairs whole.
        const qsizetype step = out.at(i).isHighSurrogate() && i + 1 < out.size() ? 2 : 1;
        const QString piece = out.mid(i, step);
        bytes += fileNameBytes(piece);
        if (bytes > keptPrefixBytes)
            break;
        prefix += piece;
        i += step - 1;
    }
    return prefix + QStringLiteral("%~") + digestHex(component);
}

QString DraftStore::identityFolder(const QString& identity) const
{
    return m_directory + u'/' + escapedComponent(identity);
}

QString DraftStore::copyPath(const QString& identity, const QString& storyID, const QString& editor) const
{
    const QString scope = storyID.isEmpty() ? DraftEditor::creation : storyID;
    return identityFolder(identity) + u'/' + escapedComponent(scope) + u'/'
        + escapedComponent(editor) + QStringLiteral(".json");
}

bool DraftStore::isInsideRoot(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    return clean.size() > m_directory.size() + 1 && clean.startsWith(m_directory + u'/')
        && clean == path;
}

QString DraftStore::identity(const QString& key, const std::optional<QString>& accountID)
{
    const QString settingKey = identitySettingKey(key);
    const QString account = accountID.value_or(QString()).trimmed();
    if (!account.isEmpty()) {
        // Told again on every check of the connection: the settings file, a
        // synced write, is written only when the account is new to this key,
        // and the settings are not read again for the account last told (a
        // read waits while the settings file is being written).
        if (const auto it = m_identities.constFind(key); it != m_identities.constEnd() && *it == account)
            return account;
        const QVariant stored = m_defaults.value(settingKey);
        if (stored.typeId() != QMetaType::QString || stored.toString() != account) {
            m_defaults.setValue(settingKey, account);
            m_defaults.sync();
        }
        m_identities.insert(key, account);
        return account;
    }
    if (const auto it = m_identities.constFind(key); it != m_identities.constEnd())
        return *it;
    const QVariant stored = m_defaults.value(settingKey);
    if (stored.typeId() == QMetaType::QString) {
        const QString remembered = stored.toString();
        m_identities.insert(key, remembered);
        return remembered;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_identities.insert(key, made);
    m_defaults.setValue(settingKey, made);
    m_defaults.sync();
    return made;
}

void DraftStore::removeIdentity(const QString& key)
{
    QString identity;
    if (const auto it = m_identities.constFind(key); it != m_identities.constEnd()) {
        identity = *it;
    } else {
        const QVariant stored = m_defaults.value(identitySettingKey(key));
        if (stored.typeId() != QMetaType::QString)
            return;
        identity = stored.toString();
    }

    const QString folder = identityFolder(identity);
    if (!isInsideRoot(folder))
        return;
    // No copy written in the background comes back into the folder once it is gone.
    BackgroundCopies::instance().finish();
    // A link in the folder's place goes, not what it leads to.
    if (passesThroughLink(folder))
        QFile::remove(folder);
    else
        QDir(folder).removeRecursively();
    const QString prefix = folder + u'/';
    for (auto it = m_sessionDrafts.begin(); it != m_sessionDrafts.end();) {
        if (it.key().startsWith(prefix))
            it = m_sessionDrafts.erase(it);
        else
            ++it;
    }
}

bool DraftStore::saveEncoded(const QString& path, const QByteArray& bytes)
{
    if (!isInsideRoot(path))
        return false;
    // Memory first: the newest text must survive a failing disk.
    m_sessionDrafts.insert(path, std::make_shared<EncodedCopy>(bytes));
    // A copy of it waiting to be written in the background is never written
    // over this one afterwards.
    BackgroundCopies::instance().drop(path);
    return writeCopy(m_directory, path, bytes);
}

void DraftStore::saveLaterInBackground(const QString& path, std::function<std::optional<QByteArray>()> encode,
                                       std::function<void(bool)> written)
{
    if (!isInsideRoot(path))
        return;
    auto copy = std::make_shared<EncodedCopy>(std::move(encode), m_sessionDrafts.value(path));
    m_sessionDrafts.insert(path, copy);
    BackgroundCopies::instance().write(m_directory, path, std::move(copy), std::move(written));
}

std::optional<QByteArray> DraftStore::readEncoded(const QString& path) const
{
    // A copy of this run whose value could not be encoded is none: the file
    // holds what came before it.
    if (const auto it = m_sessionDrafts.constFind(path); it != m_sessionDrafts.constEnd()) {
        if (std::optional<QByteArray> bytes = (*it)->bytes())
            return bytes;
    }
    if (!isInsideRoot(path) || passesThroughLink(QFileInfo(path).path()))
        return std::nullopt;
    // Another store's copy of it may still be on its way to the disk.
    BackgroundCopies::instance().finish(path);

    // Whatever sits at the path: only a regular file of a sensible size is a
    // copy, never one reached through a link; one that changes size while it
    // is read is being written by someone else, and is no copy either.
    return RegularFile::read(path,
                             {.maxBytes = m_maxCopyBytes, .followLinks = false, .exactSize = true})
        .bytes;
}

bool DraftStore::passesThroughLink(const QString& path) const
{
    return linkBelow(m_directory, path);
}

void DraftStore::remove(const QString& identity, const QString& storyID, const QString& editor)
{
    const QString path = copyPath(identity, storyID, editor);
    m_sessionDrafts.remove(path);
    BackgroundCopies::instance().drop(path);
    if (isInsideRoot(path) && !passesThroughLink(QFileInfo(path).path()))
        QFile::remove(path);
}
