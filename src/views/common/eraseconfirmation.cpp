/*
 * Keeps one question box in step with the store's confirming flag. Raising the flag opens the box,
 * lowering it closes the box, and the box finishing lowers the flag again. The erase itself runs
 * from the button click.
 */
#include "common/eraseconfirmation.h"

#include "common/plainmessagebox.h"
#include "storystore.h"

#include <QPushButton>

QString eraseTitle(const std::optional<Domain::Story>& story)
{
    // Uses the last passage's own number, not the count: a single loaded passage numbered 7 gives
    // "Erase passage 7?".
    if (story && !story->turns.isEmpty())
        return QStringLiteral("Erase passage %1?").arg(story->turns.last().sequence);
    return QStringLiteral("Erase the last passage?");
}

EraseConfirmation::EraseConfirmation(StoryStore& store, QWidget* host) : QObject(host), m_store(store), m_host(host)
{
    connect(&store, &StoryStore::isConfirmingEraseChanged, this, &EraseConfirmation::follow);
    // A story change while the question is open can alter which passage is last, so the title is
    // rebuilt.
    connect(&store, &StoryStore::storyChanged, this, [this] {
        if (m_box)
            m_box->setText(eraseTitle(m_store.story()));
    });
    // The flag may already be up when this object is made, and no change signal would come for
    // that.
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

QMessageBox* openEraseQuestion(const QString& title, QWidget* host, std::function<void()> erase)
{
    auto* box = plainMessageBox(QMessageBox::Warning, title, QStringLiteral("You can restore it from Saved points."),
                                host);
    box->setWindowTitle(QStringLiteral("Erase passage"));
    QPushButton* eraseButton = box->addButton(QStringLiteral("Erase it"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole);
    // Enter and Escape both land on keeping, so erasing takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [eraseButton, erase = std::move(erase)](QAbstractButton* clicked) {
                         if (clicked == eraseButton && erase)
                             erase();
                     });
    box->open();
    return box;
}

void EraseConfirmation::present()
{
    m_box = openEraseQuestion(eraseTitle(m_store.story()), m_host, [this] { m_store.beginErase(); });
    // `finished` comes on every way of closing, so the flag does not stay up after Escape.
    connect(m_box, &QMessageBox::finished, this, [this] { m_store.setConfirmingErase(false); });
}
