// A caret's blink in a focused entry of the kit repaints the caret's
// rectangle in the entry and nothing around it: not the field box, not the
// screen behind, not the focus ring around the box. The placeholder over an
// empty entry is drawn with the entry, in the same rectangle. An outlined
// editor on a sheet's surface repaints its caret alone too.

#include "caretblink.h"
#include "disclosure.h"
#include "fieldbox.h"
#include "focusring.h"
#include "fonts.h"
#include "inkfield.h"
#include "pastedtext.h"
#include "smallcontrols.h"
#include "surfacefill.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page behind the fields, as a screen paints its ground.
class Ground : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Ink::page.resolve()); }
};

QWidget* makeEntry(const QString& kind, QWidget* parent)
{
    if (kind == QStringLiteral("one-line field"))
        return new InkField(QStringLiteral("Name"), QStringLiteral("Name this item"), std::nullopt, std::nullopt,
                            parent);
    if (kind == QStringLiteral("multi-line field"))
        return new InkField(QStringLiteral("Text"), QStringLiteral("Write it out"), LineRange{2, 4}, std::nullopt,
                            parent);
    if (kind == QStringLiteral("search field"))
        return new SearchField(QStringLiteral("Find a story"), QStringLiteral("Find a story"), parent);
    if (kind == QStringLiteral("token editor"))
        return new TokenEditor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true, {}, parent);
    if (kind == QStringLiteral("outlined editor")) {
        // On the surface of a sheet, as the notes and memory sheets hold one.
        auto* surface = new SurfaceFill(parent);
        auto* column = new QVBoxLayout(surface);
        column->setContentsMargins(20, 16, 20, 18);
        auto* editor = new PlainTextEditor(surface);
        editor->setFrameShape(QFrame::NoFrame);
        outlineField(editor);
        column->addWidget(editor);
        surface->setFixedHeight(200);
        return surface;
    }
    // A plain editor in the kit's box, as the passage sheet holds one.
    auto* box = new FieldBox(parent);
    box->row()->setContentsMargins(FieldBox::sideInset, 10, FieldBox::sideInset, 10);
    auto* editor = new PlainTextEditor(box);
    editor->setFrameShape(QFrame::NoFrame);
    groundEntry(editor);
    box->row()->addWidget(editor);
    box->setFixedHeight(160);
    return box;
}

QWidget* entryIn(QWidget* made)
{
    if (auto* field = qobject_cast<InkField*>(made))
        return field->entry();
    if (auto* line = made->findChild<QLineEdit*>())
        return line;
    return made->findChild<PlainTextEditor*>();
}

void putText(QWidget* entry, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(entry))
        line->setText(text);
    else if (auto* field = qobject_cast<GrowingTextEdit*>(entry))
        field->setText(text);
    else if (auto* plain = qobject_cast<PlainTextEditor*>(entry))
        plain->setText(text);
}

} // namespace

class TestCaretPaint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void aBlinkRepaintsTheCaretAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        for (const char* kind : {"one-line field", "multi-line field", "search field", "token editor", "plain editor",
                                 "outlined editor"}) {
            QTest::addRow("%s, empty", kind) << QString::fromLatin1(kind) << QString();
            QTest::addRow("%s, written in", kind) << QString::fromLatin1(kind) << QStringLiteral("Lanterns at noon");
        }
    }
    void aBlinkRepaintsTheCaretAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Ground window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new SectionLabel(QStringLiteral("Above"), Ink::muted, &window));
        QWidget* made = makeEntry(kind, &window);
        column->addWidget(made);
        column->addStretch(1);
        window.resize(420, 320);
        QWidget* entry = entryIn(made);
        QVERIFY(entry);
        putText(entry, text);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        entry->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->target(), entry);

        QHash<QWidget*, QRegion> painted;
        QVERIFY(testsupport::paintsOfABlink(&window, entry, painted));
        const QString whyNot = testsupport::caretAloneOrWhyNot(entry, painted);
        QVERIFY2(whyNot.isEmpty(), qPrintable(whyNot + QStringLiteral(" (all painted: ") +
                                              testsupport::PaintTally::namesOf(painted) + u')'));
    }

};

QTEST_MAIN(TestCaretPaint)
#include "tst_caretpaint.moc"
