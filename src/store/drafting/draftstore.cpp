#include "drafting/draftstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace {
const QString identityPrefix = QStringLiteral("draft.identity.");

// Longer components are shortened to a prefix and a digest, so that a long
// section title still fits in a file name.
constexpr qsizetype maxComponentBytes = 160;
constexpr qsizetype keptPrefixBytes = 80;

QString digestHex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

QString DraftEditor::memorySection(const QString& title)
{
    return QStringLiteral("memory:section:") + title;
}

DraftStore::DraftStore(QSettings& defaults, const QString& directory)
    : m_defaults(defaults)
{
    const QString root = directory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QuillmereDrafts")
        : directory;
    m_directory = QDir::cleanPath(QDir(root).absolutePath());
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

    QString out;
    out.reserve(component.size());
    for (const QChar c : component) {
        const char16_t u = c.unicode();
        if (u == u'%' || u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f)
            out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    if (out.toUtf8().size() <= maxComponentBytes)
        return out;

    QString prefix;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Keep surrogate pairs whole.
        const qsizetype step = out.at(i).isHighSurrogate() && i + 1 < out.size() ? 2 : 1;
        const QString piece = out.mid(i, step);
        bytes += piece.toUtf8().size();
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
        m_defaults.setValue(settingKey, account);
        m_defaults.sync();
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
    m_sessionDrafts.insert(path, bytes);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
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

std::optional<QByteArray> DraftStore::readEncoded(const QString& path) const
{
    if (const auto it = m_sessionDrafts.constFind(path); it != m_sessionDrafts.constEnd())
        return *it;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void DraftStore::remove(const QString& identity, const QString& storyID, const QString& editor)
{
    const QString path = copyPath(identity, storyID, editor);
    m_sessionDrafts.remove(path);
    if (isInsideRoot(path))
        QFile::remove(path);
}
