#include "common/filechooser.h"

QFileDialog* fileChooser(const FileChooserArgs& args)
{
    auto* dialog = new QFileDialog(args.parent, args.title, args.start, args.filter);
    dialog->setAcceptMode(args.mode);
    dialog->setFileMode(args.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!args.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(args.defaultSuffix);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
