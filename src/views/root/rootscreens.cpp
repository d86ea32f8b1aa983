/*
 * Gives every screen factory a working default, so a set of screens can be used at once and its
 * members replaced one by one. The defaults take only the parent from their arguments and leave
 * the store, the callbacks and the rest untouched.
 */
#include "root/rootscreens.h"

#include "inklabel.h"
#include "fonts.h"
#include "pagebackground.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget* placeholderScreen(const QString& title, const QString& objectName, QWidget* parent)
{
    // The label and the layout belong to the page and go with it. With a null parent the page
    // itself is the caller's to delete.
    auto* page = new PageBackground(parent);
    page->setObjectName(objectName);
    auto* line = new InkLabel(title, Fonts::ui(TypeScale::body), Ink::muted, page);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(line, 1, Qt::AlignCenter);
    return page;
}

// The reader placeholder sets no steps even when offered a place for them, which tells the root
// that the screen was made whole.
RootScreens::RootScreens()
    : splash([](SplashArgs a) { return placeholderScreen(QStringLiteral("Sign in"), QStringLiteral("placeholder.splash"), a.parent); }),
      signInProgress([](SplashArgs a) {
          return placeholderScreen(QStringLiteral("Signing in…"), QStringLiteral("placeholder.signInProgress"), a.parent);
      }),
      sidebar([](SidebarArgs a) { return placeholderScreen(QStringLiteral("Library"), QStringLiteral("placeholder.sidebar"), a.parent); }),
      reader([](ReaderArgs a) { return placeholderScreen(QStringLiteral("Reading"), QStringLiteral("placeholder.reader"), a.parent); }),
      account([](AccountArgs a) { return placeholderScreen(QStringLiteral("Account"), QStringLiteral("placeholder.account"), a.parent); }),
      studio([](StudioArgs a) { return placeholderScreen(QStringLiteral("New story"), QStringLiteral("placeholder.studio"), a.parent); }),
      paths([](PathsArgs a) { return placeholderScreen(QStringLiteral("Story paths"), QStringLiteral("placeholder.paths"), a.parent); }),
      readerPowers([](PowersArgs a) {
          return placeholderScreen(QStringLiteral("Reader powers"), QStringLiteral("placeholder.readerPowers"), a.parent);
      })
{
}
