/*
 * Shows a stack of pages under one header and keeps the header in step with the page on top.
 * m_screens and m_stack grow and shrink together in push() and pop(), so the last entry of each
 * stands for the top page. After either change followTop() sets the title and the Back button.
 * Pages reach push() through the context they are built with, and "Done" goes out through the
 * context's `leave`.
 */
#include "powers/readerpowersview.h"

#include "inklabel.h"
#include "common/plainbutton.h"
#include "fonts.h"
#include "ink.h"
#include "powers/authorpage.h"
#include "powers/directorpage.h"
#include "powers/forkpage.h"
#include "powers/hearthpage.h"
#include "powers/keepsakespage.h"
#include "powers/savedplacespage.h"
#include "powers/tabletoppage.h"
#include "smallcontrols.h"
#include "theme.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The header bar on the surface colour with a hairline under it.

} // namespace

QString ReaderPowersView::title(ReaderPowerScreen screen)
{
    switch (screen) {
    case ReaderPowerScreen::shape:
        return QStringLiteral("Story tools");
    case ReaderPowerScreen::hearth:
        return QStringLiteral("Pause");
    case ReaderPowerScreen::keepsakes:
        return QStringLiteral("Saved items");
    case ReaderPowerScreen::places:
        return QStringLiteral("Saved points");
    case ReaderPowerScreen::fork:
        return QStringLiteral("Create another path");
    case ReaderPowerScreen::tabletop:
        return QStringLiteral("Character sheets & dice");
    }
    return {};
}

ReaderPowersView::ReaderPowersView(Args args, QWidget* parent)
    : QWidget(parent), m_context(std::move(args.context))
{
    setObjectName(QStringLiteral("author.sheet"));
    QPointer<ReaderPowersView> self(this);
    // Set before the first push() below, since makePage() hands the context to the page as it
    // stands then. The guarded pointer covers a page's copy of the callback that outlives the
    // view.
    m_context.push = [self](ReaderPowerScreen screen) {
        if (self)
            self->push(screen);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // One way back: "Back" leaves a pushed page where the leaving button
    // stands, and "Done" closes the whole sheet from the confirming place.
    auto* header = new SheetBar({.title = QString()}, this);
    m_title = header->titleLabel();
    m_back = EmberButton::quiet(QStringLiteral("‹ Back"), header);
    m_back->setObjectName(QStringLiteral("author.back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    header->addLeading(m_back);
    m_done = EmberButton::quiet(QStringLiteral("Done"), header);
    m_done->setObjectName(QStringLiteral("author.done"));
    header->addTrailing(m_done);
    layout->addWidget(header);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    connect(m_back, &QAbstractButton::clicked, this, &ReaderPowersView::pop);
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_context.leave)
            m_context.leave();
    });
    // Comes last, as it needs the stack, title and Back button. Only args.context was moved from,
    // so args.screen can still be read.
    push(args.screen);
}

void ReaderPowersView::push(ReaderPowerScreen screen)
{
    m_screens.append(screen);
    QWidget* page = makePage(screen);
    m_stack->addWidget(page);
    // A stacked widget makes only its first page current by itself; later ones must be chosen.
    m_stack->setCurrentWidget(page);
    followTop();
}

void ReaderPowersView::pop()
{
    // The first page stays for good, so m_screens is never empty once built, which followTop() and
    // topScreen() rely on.
    if (m_screens.size() <= 1)
        return;
    QWidget* page = m_stack->widget(m_stack->count() - 1);
    m_screens.removeLast();
    m_stack->removeWidget(page);
    // removeWidget() only takes the page out of the stack and leaves it a child, so it has to be
    // deleted separately.
    page->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
    followTop();
}

int ReaderPowersView::depth() const
{
    return int(m_screens.size());
}

bool ReaderPowersView::holdsSheet() const
{
    // A top page that is not an AuthorPage never holds the sheet.
    const auto* page = qobject_cast<const AuthorPage*>(topPage());
    return page && page->holdsSheet();
}

QWidget* ReaderPowersView::topPage() const
{
    return m_stack->currentWidget();
}

// Reads the last screen and the stack's current widget, so both must be up to date before the
// call. On the saved points page, the heading "Saved points" equals the bar's title and is hidden;
// a heading worded differently stays.
void ReaderPowersView::followTop()
{
    const QString text = title(m_screens.last());
    m_title->setText(text);
    m_stack->currentWidget()->setAccessibleName(text);
    // The bar names the page: a heading saying the same is not repeated.
    for (AuthorHeading* heading : m_stack->currentWidget()->findChildren<AuthorHeading*>())
        heading->setTitleShown(heading->title() != text);
    m_back->setVisible(m_screens.size() > 1);
}

// Pages are made without a parent; adding them to the stack in push() gives them their owner.
QWidget* ReaderPowersView::makePage(ReaderPowerScreen screen)
{
    switch (screen) {
    case ReaderPowerScreen::shape:
        return new DirectorPage(m_context);
    case ReaderPowerScreen::hearth:
        return new HearthPage(m_context);
    case ReaderPowerScreen::keepsakes:
        return new KeepsakesPage(m_context);
    case ReaderPowerScreen::places:
        return new SavedPlacesPage(m_context);
    case ReaderPowerScreen::fork:
        return new ForkPage(m_context);
    case ReaderPowerScreen::tabletop:
        return new TabletopPage(m_context);
    }
    return new AuthorPage;
}
