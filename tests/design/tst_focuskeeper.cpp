// Where the keyboard goes when a screen takes the focused control away, as a
// reader meets it: a hidden control hands it to its neighbour in the pane it
// stood in, never to a control in another pane; a disabled one (or one in a
// disabled box) leaves it with the named pane around it, never with nothing;
// and it comes back when the control returns, or to the first control of a
// place that returns, unless the reader moved on.

#include "emberbutton.h"
#include "focuskeeper.h"
#include "stampedkeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using testsupport::stampedKey;

namespace {

// A window with a named pane and a control after it: the pane holds "First"
// and a box with "Make" (focused) and "Again" (hidden), which is one place.
struct Panes {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* pane = new QWidget(window.get());
    EmberButton* first = new EmberButton(QStringLiteral("First"), {}, pane);
    QWidget* box = new QWidget(pane);
    EmberButton* make = new EmberButton(QStringLiteral("Make"), {}, box);
    EmberButton* again = new EmberButton(QStringLiteral("Again"), {}, box);
    EmberButton* far = new EmberButton(QStringLiteral("Far"), {}, window.get());

    Panes()
    {
        window->setWindowTitle(QStringLiteral("Sheet"));
        pane->setAccessibleName(QStringLiteral("Portrait"));
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(pane);
        column->addWidget(far);
        auto* inPane = new QVBoxLayout(pane);
        inPane->addWidget(first);
        inPane->addWidget(box);
        auto* line = new QHBoxLayout(box);
        line->addWidget(make);
        line->addWidget(again);
        again->hide();
        FocusKeeper::keepPlace(box);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(make),
                           static_cast<QWidget*>(again), static_cast<QWidget*>(far)})
            w->setFocusPolicy(Qt::StrongFocus);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        make->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), make);
    }

    // Takes away the control or box by `how`, or gives it back.
    void take(const QString& how, bool away) const
    {
        if (how == QLatin1String("hide control"))
            make->setVisible(!away);
        else if (how == QLatin1String("hide box"))
            box->setVisible(!away);
        else if (how == QLatin1String("disable control"))
            make->setEnabled(!away);
        else
            box->setEnabled(!away);
    }
};

QString nameOfFocus()
{
    QWidget* now = QApplication::focusWidget();
    return now ? now->accessibleName() : QStringLiteral("nothing");
}

} // namespace

class TestFocusKeeper : public QObject {
    Q_OBJECT

private slots:
    // Taken away, the control leaves the keyboard in its pane; given back
    // while the keyboard waits there, it takes it again.
    void theKeyboardStaysInThePaneAndComesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("holder");
        // Hidden: the neighbour in the pane ("First"), not "Far" after it.
        QTest::newRow("hide control") << QStringLiteral("hide control") << QStringLiteral("First");
        QTest::newRow("hide box") << QStringLiteral("hide box") << QStringLiteral("First");
        // Disabled: the named pane, where a key does nothing; never nothing.
        QTest::newRow("disable control") << QStringLiteral("disable control") << QStringLiteral("Portrait");
        QTest::newRow("disable box") << QStringLiteral("disable box") << QStringLiteral("Portrait");
    }
    void theKeyboardStaysInThePaneAndComesBack()
    {
        QFETCH(QString, how);
        QFETCH(QString, holder);
        Panes p;
        p.take(how, true);
        QCOMPARE(nameOfFocus(), holder);
        p.take(how, false);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.make));
    }

    // A place's control taken away is given back by the first of its
    // controls to return ("Make" giving way to "Again").
    void aPlaceGivesTheKeyboardToTheFirstControlBack()
    {
        Panes p;
        p.box->setEnabled(false);
        p.make->hide();
        QCOMPARE(nameOfFocus(), QStringLiteral("Portrait"));
        p.again->show();
        p.box->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.again));
    }

    // The reader moved on, or pressed on the control holding the keyboard:
    // the control coming back leaves the keyboard where the reader is.
    void theReaderMovingOnKeepsTheKeyboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("tab");
        QTest::newRow("hidden, key pressed there") << QStringLiteral("hide control") << false;
        QTest::newRow("disabled, tabbed on") << QStringLiteral("disable box") << true;
    }
    void theReaderMovingOnKeepsTheKeyboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, tab);
        Panes p;
        p.take(how, true);
        QWidget* holder = QApplication::focusWidget();
        QVERIFY(holder);
        if (tab)
            QTest::keyClick(holder, Qt::Key_Tab);
        else
            stampedKey(Qt::Key_Down, 10'000);
        QWidget* rest = QApplication::focusWidget();
        QVERIFY(rest);
        p.take(how, false);
        QCOMPARE(QApplication::focusWidget(), rest);
    }
};

QTEST_MAIN(TestFocusKeeper)
#include "tst_focuskeeper.moc"
