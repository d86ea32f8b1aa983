// The reading screen's story search: the bar over the column, the hit handed
// to the column to bring into view, and the alert when it cannot be reached.

#include "common/plainmessagebox.h"
#include "readerview.h"
#include "readingcolumn.h"
#include "storysearchbar.h"
#include "scrollpane.h"
#include "storystore.h"

#include <QApplication>
#include <QBoxLayout>

#include <QPushButton>

StorySearchBar* ReaderView::searchBar() const
{
    // Made when first asked for: most stories are opened and read without a
    // search, and a hidden bar would cost each opening its making.
    if (!m_searchBar) {
        auto* self = const_cast<ReaderView*>(this);
        m_searchBar = new StorySearchBar(m_main);
        m_searchBar->hide();
        static_cast<QBoxLayout*>(m_main->layout())->insertWidget(0, m_searchBar);
        connect(m_searchBar, &StorySearchBar::chosen, self, [self](const HostAPI::StorySearchMatch& match) {
            self->setShowsSearch(false);
            self->setPendingSearchMatch(match);
        });
        connect(m_searchBar, &StorySearchBar::closeRequested, self, [self] { self->setShowsSearch(false); });
    }
    return m_searchBar;
}

void ReaderView::setShowsSearch(bool shows)
{
    if (!shows && !m_searchBar) {
        m_showsSearch = false;
        return;
    }
    StorySearchBar* bar = searchBar();
    // Closing with the focus in the bar (a hit chosen, Escape) leaves it in
    // the reading column, not on whatever the window offers next.
    if (!shows && bar->isAncestorOf(QApplication::focusWidget()))
        m_column->pane()->setFocus(Qt::OtherFocusReason);
    m_showsSearch = shows;
    if (shows)
        bar->setTurns(m_column->story().turns);
    bar->setVisible(shows);
    if (shows)
        bar->begin();
}

void ReaderView::setPendingSearchMatch(std::optional<HostAPI::StorySearchMatch> match)
{
    m_pendingSearchMatch = std::move(match);
    // A new hit supersedes a navigation still running.
    if (m_pendingSearchMatch)
        m_column->navigateTo(m_pendingSearchMatch->turnID);
}

void ReaderView::searchNavigationFinished(bool reached)
{
    if (!reached)
        setSearchNavigationError(QStringLiteral("That passage is no longer on this path."));
    m_pendingSearchMatch.reset();
}

void ReaderView::setSearchNavigationError(QString error)
{
    m_searchNavigationError = std::move(error);
    if (m_searchNavigationError.isEmpty()) {
        if (m_searchAlert)
            m_searchAlert->close();
        return;
    }
    if (m_searchAlert) {
        m_searchAlert->setInformativeText(m_searchNavigationError);
        keepPlain(m_searchAlert);
        return;
    }
    auto* alert = plainMessageBox(QMessageBox::Information, QStringLiteral("Passage unavailable"),
                                  m_searchNavigationError, this);
    alert->setObjectName(QStringLiteral("reader.searchAlert"));
    alert->setWindowTitle(QStringLiteral("Passage unavailable"));
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    connect(alert, &QMessageBox::finished, this, [this] { m_searchNavigationError.clear(); });
    m_searchAlert = alert;
    alert->open();
}

QMessageBox* ReaderView::searchAlert() const
{
    return m_searchAlert;
}
