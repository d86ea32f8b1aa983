/*
 * Keeps one sheet dialog in step with the holder's target and opens the path a page chose once the
 * sheet has closed. A target change runs follow(), which closes, keeps or replaces the dialog.
 * When the current dialog finishes, finished() clears the target and calls openNextPath(). A
 * page's choice takes the same way: choosePath() stores it in the holder and clears the target,
 * and the closing sheet then leads to the opening.
 */
#include "powers/readerpowerspresentation.h"

#include "accentpalette.h"
#include "powers/readerpowersview.h"
#include "root/readerpowersholder.h"
#include "sheets/sheet.h"
#include "storystore.h"
#include "theme.h"

#include <QCloseEvent>
#include <QCoroTask>
#include <QDialog>

namespace {

// The sheet's window: Escape and the close button do nothing while the page
// on top holds the sheet; closing through done() always works.
class PowersDialog final : public Sheet
{
public:
    using Sheet::Sheet;

    void reject() override
    {
        if (!held())
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (held()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    bool held() const
    {
        // Looked up on each call because the content is set after the dialog is built. Content
        // without a ReaderPowersView in it never holds the sheet.
        const auto* view = findChild<ReaderPowersView*>();
        return view && view->holdsSheet();
    }
};

} // namespace

// `args` is moved from only in the last initialiser. Members initialise in declaration order, so
// m_args must stay declared after m_store, m_holder and m_host, which still read from `args`.
ReaderPowersPresentation::ReaderPowersPresentation(Args args)
    : QObject(args.host), m_store(*args.store), m_holder(args.holder), m_host(args.host),
      m_args(std::move(args))
{
    connect(m_holder, &ReaderPowersHolder::targetChanged, this, &ReaderPowersPresentation::follow);
}

void ReaderPowersPresentation::follow()
{
    const auto& target = m_holder->target();
    if (!target) {
        if (m_dialog)
            m_dialog->done(QDialog::Rejected);
        return;
    }
    // The same page and passage set again keep the open dialog, and with it the pages pushed on
    // top.
    if (m_dialog && m_dialogID == target->id())
        return;
    if (QDialog* old = m_dialog) {
        // The old sheet goes without clearing the new target.
        m_dialog = nullptr;
        // Were it still connected, done() would run finished(), which clears the target just set.
        // Since finished() is skipped, the old dialog has to be deleted here.
        disconnect(old, &QDialog::finished, this, nullptr);
        old->done(QDialog::Rejected);
        old->deleteLater();
    }
    present();
}

void ReaderPowersPresentation::present()
{
    // A copy, as the holder's target may be cleared while the dialog lives. The caller has made
    // sure that a target is set.
    const ReaderPowersTarget target = *m_holder->target();
    auto* dialog = new PowersDialog({.identifier = QStringLiteral("sheet.powers"),
                                     .title = ReaderPowersView::title(target.screen)},
                                    m_host);
    // The sheet keeps the ember accent whatever accent the reader chose.
    Theme::setScopedPalette(dialog, AccentPalette::ember());

    QPointer<ReaderPowersPresentation> self(this);
    // Pages keep the leave callback and may call it after the dialog is gone, so it holds a
    // guarded pointer.
    QPointer<QDialog> guard(dialog);
    RootScreens::PowersArgs powers{.store = &m_store,
                                   .target = target,
                                   .powers = m_holder,
                                   .openPath =
                                       [self](ReaderPathChoice choice) {
                                           if (self)
                                               self->choosePath(std::move(choice));
                                       },
                                   .leave =
                                       [guard] {
                                           if (guard)
                                               guard->done(QDialog::Accepted);
                                       },
                                   .parent = dialog};
    QWidget* content = m_args.content
                           ? m_args.content(powers)
                           : new ReaderPowersView({.context = {.store = &m_store,
                                                               .turnID = target.turnID,
                                                               .leave = powers.leave,
                                                               .openPath = powers.openPath},
                                                   .screen = target.screen},
                                                  dialog);
    dialog->setContent(content);
    const std::optional<QSize> available = m_args.available ? m_args.available() : std::nullopt;
    applySheetFrame(dialog, sheetFrame(QSize(660, 560), QSize(380, 320), available));

    m_dialog = dialog;
    m_dialogID = target.id();
    connect(dialog, &QDialog::finished, this, [this, dialog] { finished(dialog); });
    dialog->open();
}

void ReaderPowersPresentation::finished(QDialog* dialog)
{
    // Deferred, because this runs inside the dialog's own finished signal.
    dialog->deleteLater();
    // Cleared before the target is, so a follow() set off by that change finds no dialog to close
    // a second time.
    if (m_dialog == dialog)
        m_dialog = nullptr;
    if (m_holder)
        m_holder->setTarget(std::nullopt);
    openNextPath();
}

void ReaderPowersPresentation::choosePath(ReaderPathChoice choice)
{
    if (!m_holder)
        return;
    // The choice must be stored before the target is cleared: clearing can close the sheet and run
    // openNextPath() at once, which reads the choice from the holder.
    m_holder->setOpeningPath(std::move(choice));
    m_holder->setTarget(std::nullopt);
}

void ReaderPowersPresentation::openNextPath()
{
    if (!m_holder || !m_holder->openingPath())
        return;
    const ReaderPathChoice choice = *m_holder->openingPath();
    // A close while the same choice is still being opened starts nothing.
    if (m_inFlight == choice)
        return;
    m_inFlight = choice;
    QPointer<ReaderPowersPresentation> self(this);
    QPointer<ReaderPowersHolder> holder(m_holder);
    StoryStore* store = &m_store;
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first wait.
    [](StoryStore* store, ReaderPathChoice choice, QPointer<ReaderPowersPresentation> self,
       QPointer<ReaderPowersHolder> holder) -> QCoro::Task<> {
        co_await store->open(choice.storyID);
        const auto& story = store->story();
        // If another story, or none, is open after the wait, nothing is sent, yet the waiting
        // choice is still cleared below.
        if (story && story->id == choice.storyID) {
            // Retone redoes the latest passage, any other direction is sent as a new continue
            // turn, and no direction brings up the map of paths.
            if (choice.direction == Domain::DirectorIntent::retone) {
                store->retryLatest(Domain::DirectorIntent::retone, choice.text);
            } else if (choice.direction) {
                store->send(Domain::ActionMode::continue_, choice.text, choice.direction);
            } else {
                store->setPathsFocusID(choice.storyID);
                store->setShowsPaths(true);
            }
        }
        // Compared first, so a different choice stored during the wait is not wiped.
        if (holder && holder->openingPath() == choice)
            holder->setOpeningPath(std::nullopt);
        if (self && self->m_inFlight == choice)
            self->m_inFlight.reset();
    }(store, choice, self, holder);
}
