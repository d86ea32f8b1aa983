// A focused control whose name changes is heard saying its new name, once
// per change, whatever screen made the change; a control out of focus, a
// focus moving on, or the same name set again says nothing.

#include "emberbutton.h"
#include "heardwords.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// A window with two kit buttons, "Roll" focused.
struct Buttons {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    EmberButton* roll = new EmberButton(QStringLiteral("Roll"), {}, window.get());
    EmberButton* save = new EmberButton(QStringLiteral("Save"), {}, window.get());

    Buttons()
    {
        auto* row = new QHBoxLayout(window.get());
        row->addWidget(roll);
        row->addWidget(save);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        roll->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), roll);
    }
};

} // namespace

class TestFocusVoice : public QObject {
    Q_OBJECT

private slots:
    // "Roll" becoming "Rolling…" while it has the keyboard is heard, and so
    // is its way back; "Save" out of focus changing is not.
    void aFocusedButtonsNewNameIsHeard()
    {
        Buttons b;
        testsupport::HeardWords heard;
        b.save->setText(QStringLiteral("Saving…"));
        b.roll->setText(QStringLiteral("Rolling…"));
        QTRY_COMPARE(heard.texts, QStringList{QStringLiteral("Rolling…")});
        // The same name set again, and a repaint: nothing more.
        b.roll->setText(QStringLiteral("Rolling…"));
        b.roll->repaint();
        b.roll->setText(QStringLiteral("Roll"));
        QTRY_COMPARE(heard.texts, (QStringList{QStringLiteral("Rolling…"), QStringLiteral("Roll")}));
    }

    // The focus moving to another control is told by the focus, not as a
    // name change; a name given to the control before it took the focus
    // is no news either.
    void aFocusMovingOnSaysNoNewName()
    {
        Buttons b;
        testsupport::HeardWords heard;
        b.save->setText(QStringLiteral("Save sheets"));
        b.save->setFocus(Qt::TabFocusReason);
        b.save->setText(QStringLiteral("Saving…"));
        // A later change that must be heard: the barrier before the claim.
        QTRY_COMPARE(heard.texts, QStringList{QStringLiteral("Saving…")});
    }

    // A name set by the screen (not the text) is the control's name too.
    void aNameSetByTheScreenIsHeard()
    {
        Buttons b;
        testsupport::HeardWords heard;
        b.roll->setAccessibleName(QStringLiteral("Roll for Ada"));
        QTRY_COMPARE(heard.texts, QStringList{QStringLiteral("Roll for Ada")});
    }
};

QTEST_MAIN(TestFocusVoice)
#include "tst_focusvoice.moc"
