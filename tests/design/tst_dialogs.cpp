/*
 * Opens a real message box and inspects it once it is on screen, then tests the destructive mark
 * on a lone button. Nothing here dresses the box explicitly, so the first test passes only if
 * showing it is enough.
 */
#include "dialogdress.h"
#include "fonts.h"
#include "theme.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// The kit's dialog: every message box, as it shows, has its title heavier than
// its message and its destructive buttons marked.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void aShownBoxIsDressed()
    {
        QWidget sheet;
        sheet.show();
        auto* box = new QMessageBox(&sheet);
        // close() destroys the box; if a check fails and returns earlier, the parent sheet
        // destroys it on leaving scope.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Clear the conversation?"));
        box->setInformativeText(QStringLiteral("The helper forgets what was said."));
        QPushButton* clear =
            box->addButton(QStringLiteral("Clear it"), QMessageBox::DestructiveRole);
        QPushButton* keep = box->addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        // open() returns at once, where exec() would block the checks below until the box closed.
        box->open();
        QVERIFY(QTest::qWaitForWindowExposed(box));

        // These are Qt's own internal object names for the two labels, so a Qt that renamed them
        // would fail the null check below.
        auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(title && message);
        QVERIFY(title->font().weight() > message->font().weight());
        QVERIFY(title->font().pointSizeF() > message->font().pointSizeF());
        QVERIFY(DialogDress::isDestructive(clear));
        QVERIFY(!DialogDress::isDestructive(keep));
        // Its buttons stand as tall as the kit's.
        QCOMPARE(clear->height(), 32);
        QCOMPARE(keep->height(), 32);
        // The kit's symbol stands where the stock icon was.
        QVERIFY(!box->iconPixmap().isNull());
        QVERIFY(!box->grab().isNull());
        box->close();
    }

    void aButtonCanBeMarkedByHand()
    {
        QPushButton button(QStringLiteral("Erase it"));
        QVERIFY(!DialogDress::isDestructive(&button));
        DialogDress::markDestructive(&button);
        QVERIFY(DialogDress::isDestructive(&button));
        // grab() paints the button though it was never shown.
        QVERIFY(!button.grab().isNull());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
