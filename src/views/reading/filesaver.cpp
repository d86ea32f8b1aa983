/*
 * Asks for a zip path in a save dialog and passes the answer to `done` when the dialog finishes,
 * after askPath has returned.
 */
#include "filesaver.h"

#include "common/filechooser.h"
#include "common/keylesssheet.h"

void PackageFileSaver::askPath(QWidget* parent, const QString& proposedName, Done done)
{
    QFileDialog* dialog = fileChooser({.parent = parent, .title = QStringLiteral("Export this story"),
                                       .proposedName = proposedName,
                                       .filter = QStringLiteral("Story packages (*.zip)"),
                                       .mode = QFileDialog::AcceptSave, .defaultSuffix = QStringLiteral("zip")});
    dialog->setObjectName(QStringLiteral("reading.exportDialog"));
    // The package is already here: saving it needs no key.
    markKeyless(dialog);
    // The dialog is also the connection's context, so one destroyed unfinished drops the lambda
    // and `done` with it.
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         const QStringList chosen = dialog->selectedFiles();
                         // Accepted with nothing selected counts as cancelled, so first() never
                         // meets an empty list.
                         if (result != QDialog::Accepted || chosen.isEmpty())
                             done(std::nullopt);
                         else
                             done(chosen.first());
                     });
    dialog->open();
}
