/*
 * Keeps at most one tracked dialog in step with a flag it reads and writes through callbacks.
 * Repeated change signals are harmless, and every way of closing ends in the finished handler.
 */
#include "flagsheet.h"

#include "sheets/sheet.h"

#include <QDialog>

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
    auto* dialog = new Sheet({.identifier = m_args.objectName,
                              .title = m_args.title,
                              .frame = m_args.frame ? m_args.frame() : std::nullopt,
                              .keyless = m_args.keyless},
                             m_host);
    dialog->setContent(m_args.content(dialog));
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->deleteLater();
        // Forgotten before the flag is cleared, so a follow() set off by that change finds no
        // dialog to reject again.
        if (m_dialog == dialog)
            m_dialog = nullptr;
        m_args.setShown(false);
        if (m_args.closed)
            m_args.closed();
    });
    dialog->open();
}
