#include "storytransferdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

bool isSeparator(char32_t c)
{
    switch (c) {
    case U'/': case U'\\': case U':': case U'?': case U'%':
    case U'*': case U'|': case U'"': case U'<': case U'>':
    case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        break;
    }
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isTrimmedSpace(char32_t c)
{
    if ((c >= 0x0009 && c <= 0x000D) || c == 0x0085)
        return true;
    const auto category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

// Scalars back to text, one by one (a bulk UTF-32 conversion would eat a leading U+FEFF).
QString fromScalars(const std::u32string& scalars)
{
    QString text;
    text.reserve(qsizetype(scalars.size()));
    for (char32_t c : scalars)
        text += QChar::fromUcs4(c);
    return text;
}

// The first `limit` extended grapheme clusters of `text` (all of it when
// shorter), and fewer when they would take more than `maxBytes` in UTF-8: one
// cluster may hold any number of combining marks, and a name longer than the
// file system allows could not be saved at all.
QString leadingClusters(const QString& text, int limit, qsizetype maxBytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    qsizetype bytes = 0;
    qsizetype end = 0;
    qsizetype position = finder.toNextBoundary();
    while (position != -1 && clusters < limit) {
        bytes += QStringView(text).sliced(end, position - end).toUtf8().size();
        if (bytes > maxBytes)
            break;
        end = position;
        ++clusters;
        position = finder.toNextBoundary();
    }
    return text.left(end);
}

} // namespace

StoryTransferDocument::CorruptFile::CorruptFile(QString path)
    : path(std::move(path)), m_what("The file couldn't be opened because it isn't in the correct format.")
{
}

const char* StoryTransferDocument::CorruptFile::what() const noexcept
{
    return m_what.constData();
}

QString StoryTransferDocument::defaultFilename(const QString& title)
{
    // Work on Unicode scalars so that a separator is never half of a surrogate pair.
    const QList<uint> scalars = title.toUcs4();
    QStringList pieces;
    std::u32string piece;
    const auto finishPiece = [&] {
        size_t begin = 0;
        size_t end = piece.size();
        while (begin < end && isTrimmedSpace(piece[begin]))
            ++begin;
        while (end > begin && isTrimmedSpace(piece[end - 1]))
            --end;
        if (end > begin)
            pieces.append(fromScalars(piece.substr(begin, end - begin)));
        piece.clear();
    };
    for (uint scalar : scalars) {
        const auto c = char32_t(scalar);
        if (isSeparator(c))
            finishPiece();
        else
            piece.push_back(c);
    }
    finishPiece();

    // The longest file name most file systems take is 255 bytes.
    const qsizetype maxTitleBytes = 255 - qsizetype(qstrlen(fileSuffix));
    QString name = leadingClusters(pieces.join(u'-'), maxTitleCharacters, maxTitleBytes);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QLatin1String(fileSuffix);
}

StoryTransferDocument StoryTransferDocument::fromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw CorruptFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CorruptFile(path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CorruptFile(path);
    return StoryTransferDocument(std::move(bytes));
}

bool StoryTransferDocument::writeTo(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // Flushed before the commit: a failure that shows only when the buffer
    // reaches the disk would otherwise let commit() put a truncated file in
    // place of the old one and report success.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_archive) != m_archive.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
