#include "common/plainmessagebox.h"

#include <QLabel>

QMessageBox* plainMessageBox(QMessageBox::Icon icon, const QString& text, const QString& informativeText,
                             QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(informativeText);
    keepPlain(box);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void keepPlain(QMessageBox* box)
{
    box->setTextFormat(Qt::PlainText);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}
