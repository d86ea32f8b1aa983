#include "filesaver.h"

#include "common/keylesssheet.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

void PackageFileSaver::askPath(QWidget* parent, const QString& proposedName, Done done)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    auto* dialog = new QFileDialog(parent, QStringLiteral("Export this story"),
                                   QDir(folder).filePath(proposedName),
                                   QStringLiteral("Story packages (*.zip)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("zip"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The package is already here: saving it needs no key.
    markKeyless(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         const QStringList chosen = dialog->selectedFiles();
                         if (result != QDialog::Accepted || chosen.isEmpty())
                             done(std::nullopt);
                         else
                             done(chosen.first());
                     });
    dialog->open();
}
