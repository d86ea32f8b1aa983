#pragma once

// The one file chooser of the application, for opening and for saving alike:
// the platform's own dialog where it has one (Qt's otherwise), window-modal
// over `parent`, deleted once it closes, opening in the reader's documents
// folder (their home folder when they have none), never in the folder the
// program happened to be started from. Every chooser is made here so that
// importing a story and exporting one show the reader the same dialog.
//
//     QFileDialog* dialog = fileChooser({.parent = this, .title = QStringLiteral("Import a story"),
//                                        .filter = QStringLiteral("Story packages (*.zip)")});

#include <QFileDialog>
#include <QString>

struct FileChooserArgs {
    QWidget* parent = nullptr;
    QString title = {};
    // The file name to propose when saving.
    QString proposedName = {};
    QString filter = {};
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    // Added when the reader names a file to save without one.
    QString defaultSuffix = {};
};

QFileDialog* fileChooser(const FileChooserArgs& args);
