#include "common/eraseconfirmation.h"

#include "common/plainmessagebox.h"
#include "storystore.h"

#include <QPushButton>

QString eraseTitle(const std::optional<Domain::Story>& story)
{
    if (story && !story->turns.isEmpty())
        return QStringLiteral("Erase passage %1?").arg(story->turns.last().sequence);
    return QStringLiteral("Erase the last passage?");
}

EraseConfirmation::EraseConfirmation(StoryStore& store, QWidget* host) : QObject(host), m_store(store), m_host(host)
{
    connect(&store, &StoryStore::isConfirmingEraseChanged, this, &EraseConfirmation::follow);
    connect(&store, &StoryStore::storyChanged, this, [this] {
        if (m_box)
            m_box->setText(eraseTitle(m_store.story()));
    });
    follow();
}

void EraseConfirmation::follow()
{
    if (m_store.isConfirmingErase()) {
        if (!m_box)
            present();
    } else if (m_box) {
        m_box->close();
    }
}

void EraseConfirmation::present()
{
    auto* box = plainMessageBox(QMessageBox::Warning, eraseTitle(m_store.story()),
                                QStringLiteral("You can restore it from Saved points."), m_host);
    box->setWindowTitle(QStringLiteral("Erase passage"));
    QPushButton* erase = box->addButton(QStringLiteral("Erase it"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    m_box = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* clicked) {
        if (clicked == erase)
            m_store.beginErase();
    });
    connect(box, &QMessageBox::finished, this, [this] { m_store.setConfirmingErase(false); });
    box->open();
}
