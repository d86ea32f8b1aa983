/*
 * Builds message boxes that show text literally, and on top of them the question asked before
 * unsaved text is closed. Both functions return without waiting for an answer; the question
 * delivers its answer through the finished signal.
 */
#include "common/plainmessagebox.h"

#include <QLabel>
#include <QPushButton>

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
    // An alert of its window: it has a title and closes (as its Escape
    // answer), but a window manager offers no minimise or maximise for it.
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    // The box deletes itself once closed, so a caller must not keep the pointer past that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void keepPlain(QMessageBox* box)
{
    box->setTextFormat(Qt::PlainText);
    // Qt creates this label when a non-empty informative text is set, so the lookup finds nothing
    // before then. It goes by Qt's internal object name.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

QMessageBox* askCloseWithoutSaving(QWidget* parent, const QString& identifier, const QString& title,
                                   std::function<void()> close)
{
    auto* box = plainMessageBox(QMessageBox::Question, QStringLiteral("Close without saving?"),
                                QStringLiteral("Your text stays on this device and comes back when you edit this again."),
                                parent);
    box->setObjectName(identifier + QStringLiteral(".question"));
    box->setWindowTitle(title);
    QPushButton* closing = box->addButton(QStringLiteral("Close"), QMessageBox::AcceptRole);
    closing->setObjectName(identifier + QStringLiteral(".confirm"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    keep->setObjectName(identifier + QStringLiteral(".keep"));
    box->setDefaultButton(keep);
    // Escape and the window's close button count as Keep Editing, so close does not run for them.
    box->setEscapeButton(keep);
    keepPlain(box);
    QObject::connect(box, &QMessageBox::finished, box, [box, closing, close = std::move(close)] {
        // Deletion waits for the event loop, so clickedButton() can still be read here.
        box->deleteLater();
        if (box->clickedButton() == closing)
            close();
    });
    box->open();
    return box;
}
