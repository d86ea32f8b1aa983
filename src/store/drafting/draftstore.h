#pragma once

// Recovery copies of unsaved edits, one JSON value per draft identity, scope
// and editor key. A copy saved in this run is answered from memory, so an
// editor finds its newest text even when the disk write failed; copies of
// earlier runs are read from disk.
//
// Every path component is escaped so that no identity, story id, version id
// or section title can leave or address the root folder, and every write and
// delete is checked to lie strictly inside the root. Nothing is read,
// written or deleted through a symbolic link below the root.

#include "wirecodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class EncodedCopy;
class QSettings;

// The editor keys of the whole application.
namespace DraftEditor {
inline const QString creation = QStringLiteral("creation");
inline const QString composer = QStringLiteral("composer");
// The direction page's direction for the next passage.
inline const QString direction = QStringLiteral("direction");
// The pause page's private note, not yet saved to the host.
inline const QString hearthNote = QStringLiteral("hearth-note");
// The story focus ("Themes to emphasize") not yet saved.
inline const QString storyFocus = QStringLiteral("story-focus");
// The tabletop's character sheets not yet saved.
inline const QString tabletopSheets = QStringLiteral("tabletop-sheets");
// A character's canonical appearance not yet saved, by the character's id.
QString canonicalAppearance(const QString& characterID);
inline const QString notes = QStringLiteral("notes");
inline const QString passage = QStringLiteral("passage");
inline const QString readingAnchor = QStringLiteral("reading-anchor");
inline const QString memoryWhole = QStringLiteral("memory:whole");
// The player memory's unsaved texts: the account's own, kept with no story.
inline const QString playerMemory = QStringLiteral("player-memory");
// The copy of one story-memory section being edited.
QString memorySection(const QString& title);
// The copy of one cast member being edited, by the editor's id of it.
QString castMember(const QString& id);
} // namespace DraftEditor

class DraftStore final {
public:
    // The largest copy that is read back: a copy is the text of one editor,
    // and anything larger is not one of ours.
    static constexpr qint64 defaultMaxCopyBytes = 16 * 1024 * 1024;

    // `defaults` must outlive the store. An empty `directory` means the
    // application-data folder's "QuillmereDrafts".
    explicit DraftStore(QSettings& defaults, const QString& directory = {},
                        qint64 maxCopyBytes = defaultMaxCopyBytes);

    // Waits for the copies still being written in the background.
    ~DraftStore();

    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    // The folder holding every copy.
    QString directory() const { return m_directory; }

    // Settles the identity remembered for `key` (the access key in use, empty
    // while no one is signed in); a non-blank account id wins and is remembered.
    QString identity(const QString& key, const std::optional<QString>& accountID = std::nullopt);
    // Deletes every copy of the identity remembered for `key`; the identity
    // itself stays remembered.
    void removeIdentity(const QString& key);

    // True when the file was written. The new value reads back for the rest of
    // the run either way once it could be encoded.
    template <class T>
    bool save(const QString& identity, const QString& storyID, const QString& editor, const T& value)
    {
        const std::optional<QByteArray> bytes = encoded(value);
        return bytes && saveEncoded(copyPath(identity, storyID, editor), *bytes);
    }

    // As save, but the copy is encoded and its file written off the calling
    // thread, a moment later, for a copy whose write nobody waits on (the
    // reading place as the page moves, an editor's text after a pause): a
    // synced write, or encoding a long text, held the window up. The value is
    // kept as given (a text is shared, not copied) and reads back at once; a
    // later copy of the same file not yet written takes its place; a read of
    // that copy waits for it, and a write or removal of it in place drops it
    // if it has not begun (or waits if it has). A value that cannot be
    // encoded leaves the copy before it in place. `written`, when given, is
    // called on the writer's thread once the file is written or has failed
    // (not for a copy that another took the place of).
    template <class T>
    void saveInBackground(const QString& identity, const QString& storyID, const QString& editor, const T& value,
                          std::function<void(bool)> written = {})
    {
        saveLaterInBackground(copyPath(identity, storyID, editor), [value] { return encoded(value); },
                              std::move(written));
    }

    // An editor's copy: as save when `told` is empty; else as saveInBackground,
    // told its result through `told`, and true.
    template <class T>
    bool keep(const QString& identity, const QString& storyID, const QString& editor, const T& value,
              std::function<void(bool)> told)
    {
        if (!told)
            return save(identity, storyID, editor, value);
        saveInBackground(identity, storyID, editor, value, std::move(told));
        return true;
    }

    // The copy, or none when it is missing, unreadable or not a valid record,
    // or when what sits at its path is not a regular file of at most the
    // largest size (a folder, a named pipe, a device, a link).
    template <class T>
    std::optional<T> read(const QString& identity, const QString& storyID, const QString& editor) const
    {
        const std::optional<QByteArray> bytes = readEncoded(copyPath(identity, storyID, editor));
        if (!bytes)
            return std::nullopt;
        try {
            return JsonDecoder::quorlin().decode<T>(*bytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void remove(const QString& identity, const QString& storyID, const QString& editor);

    // What a save the host took does to an editor's copy (a record with the
    // typed `text` and the `opened` text it was made against): the copy goes
    // when it holds no more than the `saved` text (compared trimmed); one
    // holding text typed while the save was on its way (the editor closed
    // meanwhile), which the save did not take and must not lose, stays,
    // made against the saved text now.
    template <class T>
    void settleSaved(const QString& identity, const QString& storyID, const QString& editor, const QString& saved)
    {
        std::optional<T> copy = read<T>(identity, storyID, editor);
        if (!copy || copy->text.trimmed() == saved) {
            remove(identity, storyID, editor);
            return;
        }
        copy->opened = saved;
        save(identity, storyID, editor, *copy);
    }

    // The absolute file of a copy (the same for save, read and remove).
    QString copyPath(const QString& identity, const QString& storyID, const QString& editor) const;
    // The user-defaults key under which the identity of `key` is remembered:
    // keyed by a digest so that the access key never reaches the settings file.
    static QString identitySettingKey(const QString& key);
    // One path component that stays inside its folder, distinct for distinct inputs.
    static QString escapedComponent(const QString& component);

private:
    // None for a value that cannot be encoded.
    template <class T>
    static std::optional<QByteArray> encoded(const T& value)
    {
        try {
            return JsonEncoder::quorlin().encode(value);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    bool saveEncoded(const QString& path, const QByteArray& bytes);
    void saveLaterInBackground(const QString& path, std::function<std::optional<QByteArray>()> encode,
                               std::function<void(bool)> written);
    std::optional<QByteArray> readEncoded(const QString& path) const;
    bool isInsideRoot(const QString& path) const;
    // Whether `path` or a folder between it and the root is a symbolic link.
    bool passesThroughLink(const QString& path) const;
    QString identityFolder(const QString& identity) const;

    QSettings& m_defaults;
    QString m_directory;
    qint64 m_maxCopyBytes;
    QHash<QString, QString> m_identities;
    // This run's copies, by path; one handed to the background writer is
    // encoded there, or by the first read that needs it.
    QHash<QString, std::shared_ptr<EncodedCopy>> m_sessionDrafts;
};
