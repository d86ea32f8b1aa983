/*
 * Builds the sheet's bar and page stack and moves between pages. The stack and the list of titles
 * run in parallel, one title per page with the top page last, so push() and back() change both
 * before refreshBar() derives the bar's title and the Back button from them. The root page sends
 * previews here through a signal and follows the store's focus through another.
 */
#include "pathssheet.h"

#include "inklabel.h"
#include "common/plainbutton.h"
#include "fonts.h"
#include "pathpreviewpage.h"
#include "pathspieces.h"
#include "retire.h"
#include "smallcontrols.h"
#include "storypathspage.h"
#include "storystore.h"
#include "emberbutton.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

PathsSheet::PathsSheet(StoryStore& store, std::optional<QString> focusStoryID,
                       std::function<void(QString)> openPath, std::function<void()> close,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paths.sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // As in story tools: "Back" leaves a pushed page where the leaving
    // button stands, and "Done" closes the sheet from the confirming place.
    auto* bar = new SheetBar({.title = QString()}, this);
    m_title = bar->titleLabel();
    m_title->setObjectName(QStringLiteral("paths.title"));
    m_back = plainButton(QStringLiteral("‹ Back"), Ink::proseDim, Fonts::ui(TypeScale::body), bar);
    m_back->setObjectName(QStringLiteral("paths.back"));
    connect(m_back, &QPushButton::clicked, this, &PathsSheet::back);
    bar->addLeading(m_back);
    auto* done = EmberButton::quiet(QStringLiteral("Done"), bar);
    done->setObjectName(QStringLiteral("paths.done"));
    // The lambda copies the callback, which has to happen before the original is moved into the
    // root page below.
    connect(done, &QAbstractButton::clicked, this, [close] {
        if (close)
            close();
    });
    bar->addTrailing(done);
    column->addWidget(bar);

    auto* background = new FilledPanel(Ink::surface, 0, std::nullopt, this);
    auto* holder = new QVBoxLayout(background);
    holder->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(background);
    holder->addWidget(m_stack);
    column->addWidget(background, 1);

    m_root = new StoryPathsPage(store, std::move(focusStoryID), std::move(openPath),
                                std::move(close), m_stack);
    m_stack->addWidget(m_root);
    m_titles << QStringLiteral("Paths");
    // The title is read when the page is pushed and then kept in the list, so later changes to the
    // page do not reach the bar.
    connect(m_root, &StoryPathsPage::previewPushed, this,
            [this](PathPreviewPage* page) { push(page, page->navigationTitle()); });
    // The focus follows the store while the sheet is up.
    connect(&store, &StoryStore::pathsFocusIDChanged, m_root,
            [this, &store] { m_root->setFocusStoryID(store.pathsFocusID()); });
    // Comes last because it reads the stack, the titles and both bar widgets.
    refreshBar();
}

QString PathsSheet::title() const
{
    return m_titles.isEmpty() ? QString() : m_titles.back();
}

void PathsSheet::push(QWidget* page, const QString& title)
{
    // The stack becomes the page's parent. Adding a page to a stack that already shows one does
    // not switch to it, so the switch is made explicitly below.
    m_stack->addWidget(page);
    m_titles << title;
    m_stack->setCurrentWidget(page);
    page->show();
    refreshBar();
}

void PathsSheet::back()
{
    // The root page stays: with one page left there is nothing to go back to.
    if (m_stack->count() <= 1)
        return;
    QWidget* top = m_stack->widget(m_stack->count() - 1);
    // Removing a page from a QStackedWidget does not delete it, so it is handed on to discard()
    // afterwards.
    m_stack->removeWidget(top);
    discard(top);
    m_titles.removeLast();
    m_stack->setCurrentIndex(m_stack->count() - 1);
    refreshBar();
}

void PathsSheet::refreshBar()
{
    m_back->setVisible(m_stack->count() > 1);
    m_title->setText(title());
}
