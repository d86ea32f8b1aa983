#include "flagsheet.h"

#include "common/keylesssheet.h"

#include <QDialog>
#include <QVBoxLayout>

FlagSheet::FlagSheet(QWidget* host, Args args) : QObject(host), m_host(host), m_args(std::move(args)) {}

void FlagSheet::follow()
{
    if (m_args.isShown()) {
        if (!m_dialog)
            present();
    } else if (m_dialog) {
        m_dialog->reject();
    }
}

void FlagSheet::present()
{
    auto* dialog = new QDialog(m_host);
    dialog->setObjectName(m_args.objectName);
    dialog->setWindowModality(Qt::WindowModal);
    if (m_args.keyless)
        markKeyless(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_args.content(dialog));
    if (m_args.frame) {
        if (const auto frame = m_args.frame())
            applySheetFrame(dialog, *frame);
    }
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->deleteLater();
        if (m_dialog == dialog)
            m_dialog = nullptr;
        m_args.setShown(false);
        if (m_args.closed)
            m_args.closed();
    });
    dialog->open();
}
