/*
 * Builds a configured but unopened file dialog, starting in the documents folder or else the home
 * folder; the caller opens it.
 */
#include "common/filechooser.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString readersFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The platform can name a documents folder that does not exist on disk.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}
} // namespace

QFileDialog* fileChooser(const FileChooserArgs& args)
{
    const QString folder = readersFolder();
    const QString start = args.proposedName.isEmpty() ? folder : QDir(folder).filePath(args.proposedName);
    auto* dialog = new QFileDialog(args.parent, args.title, start, args.filter);
    dialog->setAcceptMode(args.mode);
    // A file to save need not exist yet, while one to open must.
    dialog->setFileMode(args.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!args.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(args.defaultSuffix);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog is deleted once closed, so callers must not use the pointer afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
