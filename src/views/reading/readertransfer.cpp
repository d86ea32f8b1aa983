// The reading screen's export of its story as a package file: the store
// downloads it, the reader says where it goes, and it is written whole.

#include "common/plainmessagebox.h"
#include "filesaver.h"
#include "readerview.h"
#include "readingcolumn.h"
#include "storystore.h"

#include <QPushButton>

void ReaderView::prepareTransfer()
{
    if (m_store.isBusy(StoryStore::Busy::transferring))
        return;
    runTransfer(QPointer<ReaderView>(this), QPointer<StoryStore>(&m_store), m_storyID);
}

QCoro::Task<> ReaderView::runTransfer(QPointer<ReaderView> self, QPointer<StoryStore> store,
                                      QString storyID)
{
    QCoro::Task<std::optional<QByteArray>> download = store->storyTransfer(std::move(storyID));
    std::optional<QByteArray> package = co_await download;
    // A failed download shows as the store's trouble at the foot; a screen
    // gone meanwhile drops the bytes.
    if (!self || !package)
        co_return;
    self->m_transferDocument = StoryTransferDocument(std::move(*package));
    self->m_saver->askPath(self,
                           StoryTransferDocument::defaultFilename(self->m_column->story().title),
                           [self](std::optional<QString> path) {
                               if (self)
                                   self->finishTransfer(std::move(path));
                           });
}

void ReaderView::finishTransfer(std::optional<QString> path)
{
    if (!m_transferDocument)
        return;
    const StoryTransferDocument document = std::move(*m_transferDocument);
    m_transferDocument.reset();
    // No path: the reader cancelled; nothing is written and nothing shown.
    if (!path)
        return;
    QString error;
    if (!document.writeTo(*path, &error))
        setTransferSaveError(error.isEmpty() ? QStringLiteral("The file could not be written.")
                                             : error);
}

void ReaderView::setTransferSaveError(QString error)
{
    m_transferSaveError = std::move(error);
    if (m_transferSaveError.isEmpty()) {
        if (m_transferAlert)
            m_transferAlert->close();
        return;
    }
    if (m_transferAlert) {
        m_transferAlert->setInformativeText(m_transferSaveError);
        keepPlain(m_transferAlert);
        return;
    }
    auto* alert =
        plainMessageBox(QMessageBox::Warning, QStringLiteral("Transfer copy was not saved"),
                        m_transferSaveError, this);
    alert->setObjectName(QStringLiteral("reader.transferAlert"));
    alert->setWindowTitle(QStringLiteral("Transfer copy was not saved"));
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // However it closes, the text behind it is emptied.
    connect(alert, &QMessageBox::finished, this, [this] { m_transferSaveError.clear(); });
    m_transferAlert = alert;
    alert->open();
}

QMessageBox* ReaderView::transferAlert() const
{
    return m_transferAlert;
}
