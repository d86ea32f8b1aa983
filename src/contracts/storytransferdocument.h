#pragma once

// An exported story package held as a document: the zip archive exactly as the
// host made it. The application never opens, checks or changes the archive; it
// only keeps the bytes, writes them as one file and reads them back.

#include <QByteArray>
#include <QString>

#include <exception>

class StoryTransferDocument {
public:
    // The package as it travels over HTTP.
    static constexpr const char* mimeType = "application/vnd.quillmere.story+zip";
    // The end of every exported file name.
    static constexpr const char* fileSuffix = ".quillmere.zip";
    // The longest title part of a file name, in user-perceived characters.
    static constexpr int maxTitleCharacters = 96;

    // Reading a file that holds no regular-file contents (a folder, a missing or
    // unreadable path) fails with this error, the corrupt-file read error.
    class CorruptFile : public std::exception {
    public:
        explicit CorruptFile(QString path);
        QString path;
        const char* what() const noexcept override;

    private:
        QByteArray m_what;
    };

    StoryTransferDocument() = default;
    explicit StoryTransferDocument(QByteArray archive) : m_archive(std::move(archive)) {}

    const QByteArray& archive() const { return m_archive; }

    // The export file name for a story title: the title's pieces between
    // separators (path and shell-unsafe marks, newlines, control and format
    // characters), trimmed, joined with "-", cut to 96 user-perceived
    // characters, "Untitled" when nothing is left, then ".quillmere.zip".
    static QString defaultFilename(const QString& title);

    // The contents of the regular file at `path`; throws CorruptFile otherwise.
    static StoryTransferDocument fromFile(const QString& path);

    // Writes the archive as one regular file at `path`, replacing it whole or
    // leaving it untouched. Returns false (and a reason in `error`) on failure.
    bool writeTo(const QString& path, QString* error = nullptr) const;

private:
    QByteArray m_archive;
};
