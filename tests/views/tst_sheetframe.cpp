#include "common/plainmessagebox.h"
#include "contrast.h"
#include "fonts.h"
#include "inklabel.h"
#include "powers/readerpowerstarget.h"
#include "root/libraryselection.h"
#include "root/readerpowersholder.h"
#include "root/rootscreens.h"
#include "scrollpane.h"
#include "theme.h"
#include "scrolltesting.h"
#include "sheets/sheet.h"
#include "sheets/sheetframe.h"
#include "wheeltesting.h"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QSize>)

// The sheet sizing rule, and the small values the root window shares with its screens.
class TestSheetFrame : public QObject {
    Q_OBJECT

private slots:
    // A sheet's edge lies round it, above content added before and after,
    // takes no click and follows the sheet's size; one edge however often
    // the frame is applied.
    void aSheetHasAnEdgeAboveItsContent()
    {
        QWidget sheet;
        auto* before = new QWidget(&sheet);
        applySheetFrame(&sheet, sheetFrame(QSize(420, 340), QSize(380, 320), std::nullopt));
        QWidget* edge = sheetEdge(&sheet);
        QVERIFY(edge);
        auto* after = new QWidget(&sheet);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(edge->geometry(), sheet.rect());
        QCOMPARE(sheet.children().last(), edge);
        QVERIFY(sheet.children().indexOf(before) < sheet.children().indexOf(edge));
        QVERIFY(sheet.children().indexOf(after) < sheet.children().indexOf(edge));
        QVERIFY(edge->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(edge->focusPolicy(), Qt::NoFocus);
        sheet.resize(500, 400);
        QCOMPARE(edge->geometry(), sheet.rect());
        applySheetFrame(&sheet, sheetFrame(QSize(420, 340), QSize(380, 320), std::nullopt));
        QCOMPARE(sheet.findChildren<QWidget*>(QStringLiteral("sheet.edge")).size(), 1);
    }

    // Content with no scroll of its own, taller than a sheet stacked over
    // another in a small window, scrolls inside the sheet's edge: the last
    // line is out of sight until the sheet is scrolled, then in sight and
    // inside the sheet, never drawn past its lower edge.
    void aSheetsContentScrollsWithinIt()
    {
        QWidget window;
        window.resize(460, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto tall = [](QWidget* parent) {
            auto* content = new QWidget(parent);
            auto* column = new QVBoxLayout(content);
            for (int line = 0; line < 30; ++line)
                column->addWidget(new InkLabel(QStringLiteral("Line %1").arg(line), Fonts::ui(13), Ink::prose));
            return content;
        };
        const SheetFrame frame = sheetFrame(QSize(520, 560), QSize(380, 320), std::nullopt);
        Sheet lower({.identifier = QStringLiteral("lower"), .title = QStringLiteral("Lower"), .frame = frame}, &window);
        lower.setContent(tall(&lower));
        lower.open();
        QVERIFY(QTest::qWaitForWindowExposed(&lower));
        Sheet upper({.identifier = QStringLiteral("upper"), .frame = frame}, &lower);
        upper.setContent(tall(&upper));
        upper.open();
        QVERIFY(QTest::qWaitForWindowExposed(&upper));
        QCOMPARE(upper.windowModality(), Qt::WindowModal);
        QCOMPARE(lower.windowTitle(), QStringLiteral("Lower"));
        for (Sheet* sheet : {&lower, &upper}) {
            sheet->resize(sheet->minimumSize());
            QTRY_COMPARE(sheet->size(), QSize(380, 320));
            QApplication::processEvents();
            ScrollPane* scroll = sheet->scroll();
            QCOMPARE(scroll->geometry(), sheet->rect());
            QCOMPARE(scroll->focusPolicy(), Qt::NoFocus);
            auto* last = sheet->body()->findChildren<InkLabel*>().last();
            QVERIFY(!testsupport::inSight(last));
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            // A turn scrolls a page at the most.
            for (int turn = 0; turn < 10; ++turn)
                testsupport::turnWheel(scroll->viewport(), -3);
            QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
            QVERIFY(testsupport::inSight(last));
            const QRect shown(last->mapTo(sheet, QPoint(0, 0)), last->size());
            QVERIFY(sheet->rect().contains(shown));
            QCOMPARE(sheet->children().last(), sheetEdge(sheet));
            QCOMPARE(sheetEdge(sheet)->geometry(), sheet->rect());
        }
    }

    // A sheet is a dialog of its window drawn inside it: no window of its
    // own while it shows, no minimise or maximise, read by assistive
    // technology as a dialog named by its title. Its rim stands 3:1 from its
    // own fill, and the window beneath is dimmed while it is up, in both
    // schemes; put away, it is a hidden dialog of its window again.
    void aSheetStandsApartFromItsWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void aSheetStandsApartFromItsWindow()
    {
        QFETCH(bool, dark);
        const std::optional<bool> was = Theme::instance().preferredDark();
        Theme::instance().setPreferredDark(dark);
        QWidget window;
        window.resize(700, 600);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ink::surface.resolve(dark));
        window.setPalette(palette);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor before = window.grab().toImage().pixelColor(10, 10);

        auto* sheet = new Sheet({.identifier = QStringLiteral("sheet"), .title = QStringLiteral("Story settings"),
                                 .frame = sheetFrame(QSize(420, 340), QSize(380, 320), QSize(700, 600))},
                                &window);
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette fill = content->palette();
        fill.setColor(QPalette::Window, Ink::surface.resolve(dark));
        content->setPalette(fill);
        sheet->setContent(content);
        QCOMPARE(sheet->windowType(), Qt::Dialog);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->isWindow());
        QCOMPARE(sheet->window(), &window);
        QCOMPARE(sheet->origin(), &window);
        // A part of the window, as an MDI subwindow is: no window of its own.
        QCOMPARE(sheet->windowType(), Qt::SubWindow);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(sheet);
        QVERIFY(read);
        QCOMPARE(read->role(), QAccessible::Dialog);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Story settings"));

        const QImage drawn = sheet->grab().toImage();
        const QColor rim = drawn.pixelColor(0, drawn.height() / 2);
        const QColor inside = drawn.pixelColor(6, drawn.height() / 2);
        QVERIFY2(Contrast::ratio(rim, inside) >= Contrast::nonText,
                 qPrintable(QStringLiteral("%1:1").arg(Contrast::ratio(rim, inside), 0, 'f', 2)));

        QWidget* scrim = sheet->scrim();
        QVERIFY(scrim);
        QCOMPARE(scrim->parentWidget(), &window);
        QCOMPARE(scrim->geometry(), window.rect());
        QVERIFY(scrim->isVisible());
        QVERIFY(scrim->isAncestorOf(sheet));
        const QColor dimmed = window.grab().toImage().pixelColor(10, 10);
        QVERIFY2(Contrast::ratio(dimmed, before) >= Contrast::dimmed,
                 qPrintable(QStringLiteral("%1:1").arg(Contrast::ratio(dimmed, before), 0, 'f', 2)));

        sheet->reject();
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(!sheet->scrim());
        QVERIFY(sheet->isWindow());
        QCOMPARE(sheet->windowType(), Qt::Dialog);
        QCOMPARE(sheet->parentWidget(), &window);
        QCOMPARE(window.grab().toImage().pixelColor(10, 10), before);
        delete sheet;
        Theme::instance().setPreferredDark(was);
    }

    // Over a window a sheet is drawn inside it: centred over the window's
    // page, going with the window as it moves because it is part of it, and
    // centred again as the window changes size; a sheet stacked over it lies
    // in a layer above the first one's. Measured on the pixels, the window
    // beneath is dimmed 1.5:1 or more from its undimmed page in both
    // schemes, and a stacked sheet dims the sheet beneath it as much.
    void aSheetLiesOverItsWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void aSheetLiesOverItsWindow()
    {
        QFETCH(bool, dark);
        const std::optional<bool> was = Theme::instance().preferredDark();
        Theme::instance().setPreferredDark(dark);
        const auto filled = [dark](QWidget* widget, const AdaptiveColor& ground) {
            widget->setAutoFillBackground(true);
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, ground.resolve(dark));
            widget->setPalette(palette);
        };
        const auto ratioText = [](double ratio) { return qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)); };
        const auto placed = [](QWidget* sheet, QWidget* window) {
            return QRect(sheet->mapTo(window, QPoint(0, 0)), sheet->size());
        };
        QWidget window;
        window.setGeometry(100, 80, 800, 640);
        filled(&window, Ink::page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor page = window.grab().toImage().pixelColor(10, 10);

        const auto makeSheet = [&](const QString& name, QSize ideal, QWidget* parent) {
            auto* sheet = new Sheet({.identifier = name, .title = name,
                                     .frame = sheetFrame(ideal, QSize(300, 240), QSize(800, 640))},
                                    parent);
            auto* content = new QWidget;
            filled(content, Ink::surface);
            sheet->setContent(content);
            return sheet;
        };
        std::unique_ptr<Sheet> lower(makeSheet(QStringLiteral("lower"), QSize(520, 440), &window));
        lower->open();
        QVERIFY(QTest::qWaitForWindowExposed(lower.get()));
        QVERIFY(!lower->isWindow());
        QCOMPARE(lower->window(), &window);
        QVERIFY((placed(lower.get(), &window).center() - window.rect().center()).manhattanLength() <= 1);
        const QColor dimmedPage = window.grab().toImage().pixelColor(10, 10);
        QVERIFY2(Contrast::ratio(dimmedPage, page) >= Contrast::dimmed, ratioText(Contrast::ratio(dimmedPage, page)));

        // It goes with the window, being part of it.
        const QPoint offset = lower->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
        window.move(260, 140);
        QApplication::processEvents();
        QCOMPARE(lower->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), offset);
        window.resize(900, 700);
        QTRY_VERIFY((placed(lower.get(), &window).center() - window.rect().center()).manhattanLength() <= 1);
        QCOMPARE(lower->scrim()->geometry(), window.rect());

        // A point of the lower sheet the upper one leaves uncovered.
        const QPoint aside = placed(lower.get(), &window).topLeft() + QPoint(20, lower->height() / 2);
        const QColor sheetFill = window.grab().toImage().pixelColor(aside);
        std::unique_ptr<Sheet> upper(makeSheet(QStringLiteral("upper"), QSize(360, 280), lower.get()));
        upper->open();
        QVERIFY(QTest::qWaitForWindowExposed(upper.get()));
        QVERIFY(!upper->isWindow());
        QCOMPARE(upper->origin(), lower.get());
        QVERIFY((placed(upper.get(), &window).center() - window.rect().center()).manhattanLength() <= 1);
        QCOMPARE(upper->scrim()->parentWidget(), &window);
        const QObjectList stack = window.children();
        QVERIFY(stack.indexOf(lower->scrim()) < stack.indexOf(upper->scrim()));
        QVERIFY(!placed(upper.get(), &window).contains(aside));
        const QColor dimmedSheet = window.grab().toImage().pixelColor(aside);
        QVERIFY2(Contrast::ratio(dimmedSheet, sheetFill) >= Contrast::dimmed,
                 ratioText(Contrast::ratio(dimmedSheet, sheetFill)));

        upper->reject();
        QVERIFY(!upper->scrim());
        QCOMPARE(window.grab().toImage().pixelColor(aside), sheetFill);
        lower->reject();
        QVERIFY(!lower->scrim());
        QCOMPARE(window.grab().toImage().pixelColor(10, 10), page);
        Theme::instance().setPreferredDark(was);
    }

    // While a sheet is up its window answers to nothing but the sheet: Tab
    // and Shift+Tab go round the sheet's own controls, the window's
    // shortcuts and menu bar do nothing, a click on the dimmed page reaches
    // nothing. Escape puts the sheet away and gives the keyboard back to
    // the control that opened it, and the window answers again.
    void aSheetHoldsItsWindowsKeyboard()
    {
        QMainWindow window;
        window.resize(700, 600);
        auto* page = new QWidget;
        auto* pageColumn = new QVBoxLayout(page);
        auto* opener = new QLineEdit(page);
        opener->setObjectName(QStringLiteral("page.opener"));
        auto* other = new QLineEdit(page);
        pageColumn->addWidget(opener);
        pageColumn->addWidget(other);
        window.setCentralWidget(page);
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&File"));
        QAction* find = menu->addAction(QStringLiteral("Find"));
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        QSignalSpy found(find, &QAction::triggered);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        opener->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), opener);

        auto* sheet = new Sheet({.identifier = QStringLiteral("sheet.test"), .title = QStringLiteral("Test"),
                                 .frame = sheetFrame(QSize(420, 340), QSize(380, 320), std::nullopt)},
                                page);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* first = new QPushButton(QStringLiteral("First"), content);
        auto* second = new QPushButton(QStringLiteral("Second"), content);
        column->addWidget(first);
        column->addWidget(second);
        sheet->setContent(content);
        QSignalSpy rejected(sheet, &QDialog::rejected);
        sheet->open();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(sheet->scrim()->parentWidget(), page);
        QVERIFY(!window.menuBar()->isEnabled());

        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), second);

        QTest::keyClick(second, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(found.size(), 0);
        QTest::mouseClick(sheet->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), second);
        // Sent to the page, the keyboard comes back to the sheet.
        other->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), second);

        QTest::keyClick(second, Qt::Key_Escape);
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!sheet->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        QVERIFY(window.menuBar()->isEnabled());
        QTest::keyClick(opener, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(found.size(), 1);
        delete sheet;
    }

    // A sheet bigger than its window, even at its minimum, scrolls within its layer: each of its
    // controls can still be reached and is brought into sight as Tab reaches it.
    void aSheetBiggerThanItsWindowScrollsInItsLayer()
    {
        QWidget window;
        window.resize(360, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* sheet = new Sheet({.frame = sheetFrame(QSize(420, 560), QSize(380, 520), std::nullopt)}, &window);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* first = new QPushButton(QStringLiteral("First"), content);
        auto* last = new QPushButton(QStringLiteral("Last"), content);
        first->setFixedWidth(120);
        last->setFixedWidth(120);
        column->addWidget(first);
        column->addStretch(1);
        column->addWidget(last);
        sheet->setContent(content);
        sheet->open();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // Fitted to the window's width as far as it goes, its minimum, and still bigger than it.
        QCOMPARE(sheet->size(), QSize(380, 560));
        const auto shown = [&](QWidget* control) {
            return window.rect().contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()));
        };
        QVERIFY(shown(first));
        QVERIFY(!shown(last));
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), last);
        QVERIFY(shown(last));
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(shown(first));
        sheet->reject();
        delete sheet;
    }

    void aSheetIsFittedToItsWindowsWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("fittedWidth");
        QTest::newRow("wider than the sheet") << 640 << 420;
        QTest::newRow("narrower than the sheet") << 360 << 360;
        QTest::newRow("narrower than its minimum") << 250 << 300;
    }
    // A sheet over a window narrower than it is fitted to the window's
    // width, never below its minimum (what is left scrolls in its layer), and
    // keeps its own height; as the window widens again it grows back to
    // the width it asked for.
    void aSheetIsFittedToItsWindowsWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, fittedWidth);
        QWidget window;
        window.resize(640, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* sheet = new Sheet({.frame = sheetFrame(QSize(420, 300), QSize(300, 200), std::nullopt)}, &window);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QPushButton(QStringLiteral("Done"), content));
        sheet->setContent(content);
        sheet->open();
        QTRY_COMPARE(sheet->size(), QSize(420, 300));
        window.resize(windowWidth, 500);
        QTRY_COMPARE(sheet->width(), fittedWidth);
        QCOMPARE(sheet->height(), 300);
        const QRect inWindow(sheet->mapTo(&window, QPoint(0, 0)), sheet->size());
        if (fittedWidth <= windowWidth)
            QVERIFY(window.rect().contains(inWindow));
        window.resize(640, 500);
        QTRY_COMPARE(sheet->size(), QSize(420, 300));
        sheet->reject();
        delete sheet;
    }

    // A sheet with no window to lie over is an ordinary dialog, with a frame.
    void aSheetWithoutAWindowKeepsItsFrame()
    {
        Sheet sheet({.identifier = QStringLiteral("alone"), .title = QStringLiteral("Alone")});
        QVERIFY(!(sheet.windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(sheet.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(sheet.windowFlags() & Qt::WindowCloseButtonHint);
    }

    // An alert stays the platform's dialog over its window, modal to it, with
    // a title and a close (its Escape answer) but no minimise or maximise.
    void anAlertIsNeitherMinimisedNorMaximised()
    {
        QWidget window;
        std::unique_ptr<QMessageBox> box(
            plainMessageBox(QMessageBox::Warning, QStringLiteral("Not saved"), QStringLiteral("Try again."), &window));
        QCOMPARE(box->windowType(), Qt::Dialog);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(box->windowFlags() & Qt::WindowTitleHint);
    }

    // Content made with the control it starts in already focused starts
    // there, however the sheet's window activates: placing the content in
    // the sheet does not hand its start to the first control in Tab order.
    void aSheetStartsWhereItsContentWasFocused_data()
    {
        QTest::addColumn<bool>("activatedWhileShowing");
        QTest::newRow("activated after it shows") << false;
        QTest::newRow("activated as its content shows") << true;
    }
    void aSheetStartsWhereItsContentWasFocused()
    {
        QFETCH(bool, activatedWhileShowing);
        QWidget window;
        window.resize(700, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* sheet = new Sheet({.identifier = QStringLiteral("sheet.test"),
                                 .frame = sheetFrame(QSize(420, 340), QSize(380, 320), std::nullopt)},
                                &window);
        auto* content = new QWidget(sheet);
        auto* column = new QVBoxLayout(content);
        auto* first = new QLineEdit(content);
        auto* start = new QLineEdit(content);
        column->addWidget(first);
        column->addWidget(start);
        start->setFocus(Qt::OtherFocusReason);
        sheet->setContent(content);
        // As a window manager quick to raise it would: active before the sheet's own Show.
        struct ActivateOnShow final : QObject {
            QWidget* watched = nullptr;
            bool eventFilter(QObject* object, QEvent* event) override
            {
                if (object == watched && event->type() == QEvent::Show) {
                    watched = nullptr;
                    QApplication::setActiveWindow(static_cast<QWidget*>(object)->window());
                }
                return false;
            }
        } activate;
        if (activatedWhileShowing) {
            activate.watched = content;
            qApp->installEventFilter(&activate);
        }
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::focusWidget(), start);
        qApp->removeEventFilter(&activate);
        sheet->reject();
        delete sheet;
    }

    // Tab walks a sheet as it shows it: a control made after the sheet
    // opened (a row of a list filled later) comes where it stands, not after
    // everything else, both ways.
    void tabWalksASheetAsItShows()
    {
        QWidget window;
        window.resize(700, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* sheet = new Sheet({.frame = sheetFrame(QSize(420, 340), QSize(380, 320), std::nullopt)}, &window);
        auto* content = new QWidget(sheet);
        auto* column = new QVBoxLayout(content);
        auto* first = new QPushButton(QStringLiteral("First"), content);
        auto* list = new QWidget(content);
        auto* rows = new QVBoxLayout(list);
        auto* last = new QPushButton(QStringLiteral("Last"), content);
        column->addWidget(first);
        column->addWidget(list);
        column->addWidget(last);
        sheet->setContent(content);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* late = new QPushButton(QStringLiteral("Late"), list);
        rows->addWidget(late);
        late->show();

        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), late);
        QTest::keyClick(late, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), last);
        QTest::keyClick(last, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), late);
        sheet->reject();
        delete sheet;
    }

    // Content that fits takes the whole sheet, and the sheet has nothing to scroll.
    void aSheetsContentThatFitsDoesNotScroll()
    {
        Sheet sheet({.frame = sheetFrame(QSize(520, 560), QSize(380, 320), std::nullopt)});
        auto* content = new QWidget;
        sheet.setContent(content);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(520, 560));
        QCOMPARE(content->size(), sheet.size());
        QCOMPARE(sheet.scroll()->verticalScrollBar()->maximum(), 0);
    }

    void frame_data()
    {
        QTest::addColumn<QSize>("ideal");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<std::optional<QSize>>("available");
        QTest::addColumn<SheetFrame>("expected");
        const QSize paths(1100, 780), account(620, 560), floor(380, 320);
        auto fixed = [](int w, int h) { return SheetFrame{.minimum = QSize(w, h), .ideal = QSize(w, h), .fixed = true}; };
        QTest::newRow("paths before a measurement") << paths << floor << std::optional(QSize(940, 620)) << fixed(860, 540);
        QTest::newRow("paths in 1200x820") << paths << floor << std::optional(QSize(1200, 820)) << fixed(1100, 740);
        QTest::newRow("paths capped in 1400x1000") << paths << floor << std::optional(QSize(1400, 1000)) << fixed(1100, 780);
        QTest::newRow("never below the minimum") << paths << floor << std::optional(QSize(300, 200)) << fixed(380, 320);
        QTest::newRow("exactly the minimum plus margins") << paths << floor << std::optional(QSize(460, 400)) << fixed(380, 320);
        QTest::newRow("one point over") << paths << floor << std::optional(QSize(461, 401)) << fixed(381, 321);
        QTest::newRow("exactly the ideal plus margins") << paths << floor << std::optional(QSize(1180, 860)) << fixed(1100, 780);
        QTest::newRow("account, no measurement")
            << account << floor << std::optional<QSize>() << SheetFrame{.minimum = floor, .ideal = account, .fixed = false};
    }
    void frame()
    {
        QFETCH(QSize, ideal);
        QFETCH(QSize, minimum);
        QFETCH(std::optional<QSize>, available);
        QFETCH(SheetFrame, expected);
        const SheetFrame got = sheetFrame(ideal, minimum, available);
        QCOMPARE(got.minimum, expected.minimum);
        QCOMPARE(got.ideal, expected.ideal);
        QCOMPARE(got.fixed, expected.fixed);
    }

    void appliedToAWidget()
    {
        QWidget fixedSheet;
        applySheetFrame(&fixedSheet, sheetFrame(QSize(1100, 780), QSize(380, 320), QSize(1200, 820)));
        QCOMPARE(fixedSheet.size(), QSize(1100, 740));
        QCOMPARE(fixedSheet.minimumSize(), QSize(1100, 740));
        QCOMPARE(fixedSheet.maximumSize(), QSize(1100, 740));

        QWidget flexible;
        applySheetFrame(&flexible, sheetFrame(QSize(620, 560), QSize(380, 320), std::nullopt));
        QCOMPARE(flexible.size(), QSize(620, 560));
        QCOMPARE(flexible.minimumSize(), QSize(380, 320));
        QCOMPARE(flexible.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void targetIds_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<QString>>("turnID");
        QTest::addColumn<QString>("id");
        QTest::newRow("shape, tail") << "shape" << std::optional<QString>() << "shape:tail";
        QTest::newRow("fork, passage") << "fork" << std::optional<QString>("abc") << "fork:abc";
        QTest::newRow("hearth") << "hearth" << std::optional<QString>() << "hearth:tail";
        QTest::newRow("keepsakes") << "keepsakes" << std::optional<QString>("t1") << "keepsakes:t1";
        QTest::newRow("places") << "places" << std::optional<QString>() << "places:tail";
        QTest::newRow("tabletop") << "tabletop" << std::optional<QString>() << "tabletop:tail";
    }
    void targetIds()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<QString>, turnID);
        QFETCH(QString, id);
        const auto screen = readerPowerScreen(raw);
        QVERIFY(screen.has_value());
        QCOMPARE(rawValue(*screen), raw);
        QCOMPARE((ReaderPowersTarget{.screen = *screen, .turnID = turnID}.id()), id);
    }

    void unknownScreens()
    {
        for (const QString& raw : {QStringLiteral("Shape"), QStringLiteral(""), QStringLiteral("shape "), QStringLiteral("map")})
            QVERIFY2(!readerPowerScreen(raw), qPrintable(raw));
    }

    void holderSignalsRealChangesOnly()
    {
        ReaderPowersHolder holder;
        QSignalSpy target(&holder, &ReaderPowersHolder::targetChanged);
        QSignalSpy path(&holder, &ReaderPowersHolder::openingPathChanged);
        holder.setTarget(std::nullopt);
        holder.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        holder.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape});
        holder.setTarget(ReaderPowersTarget{.screen = ReaderPowerScreen::shape, .turnID = QStringLiteral("t")});
        holder.setTarget(std::nullopt);
        QCOMPARE(target.count(), 3);
        QVERIFY(!holder.isOpeningPath());
        holder.setOpeningPath(ReaderPathChoice{.storyID = QStringLiteral("s")});
        holder.setOpeningPath(ReaderPathChoice{.storyID = QStringLiteral("s")});
        QVERIFY(holder.isOpeningPath());
        holder.setOpeningPath(std::nullopt);
        QCOMPARE(path.count(), 2);

        LibrarySelection selection;
        QSignalSpy changed(&selection, &LibrarySelection::changed);
        selection.set(QStringLiteral("a"));
        selection.set(QStringLiteral("a"));
        selection.set(std::nullopt);
        QCOMPARE(changed.count(), 2);
    }

    void placeholdersByDefault()
    {
        RootScreens screens;
        QWidget host;
        std::unique_ptr<QWidget> reader(screens.reader({.storyID = QStringLiteral("s"), .parent = &host}));
        QCOMPARE(reader->objectName(), QStringLiteral("placeholder.reader"));
        std::unique_ptr<QWidget> splash(screens.splash({.parent = &host}));
        QCOMPARE(splash->objectName(), QStringLiteral("placeholder.splash"));
    }
};

QTEST_MAIN(TestSheetFrame)
#include "tst_sheetframe.moc"
