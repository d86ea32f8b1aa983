// Pasting into the kit's editors: whatever the clipboard holds (nothing at
// all, formats it cannot deliver, rich text, a picture), the paste key, a
// drop and the editors' own paste take in only plain text, and a clipboard
// without text inserts nothing (one naming text it does not hand over says
// so); dragged links go in as they were written.

#include "inkfield.h"
#include "pastedtext.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>

namespace {

enum class Editor { growing, plain, line };
enum class Clipboard {
    cleared,
    ownerless,
    empty,
    plainText,
    richOnly,
    richAndPlain,
    pictureOnly,
    hostileRich
};

// Data of a clipboard whose owner has gone: it names formats and delivers none.
class OwnerlessData : public QMimeData
{
public:
    QStringList formats() const override { return {"text/plain", "text/html", "text/uri-list"}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

void fill(Clipboard state)
{
    QClipboard* clipboard = QApplication::clipboard();
    auto* data = new QMimeData;
    switch (state) {
    case Clipboard::cleared:
        delete data;
        clipboard->clear();
        return;
    case Clipboard::ownerless:
        delete data;
        clipboard->setMimeData(new OwnerlessData);
        return;
    case Clipboard::empty:
        break;
    case Clipboard::plainText:
        data->setText(QStringLiteral("plain words\nsecond line"));
        break;
    case Clipboard::richOnly:
        data->setHtml(QStringLiteral("<p><b>bold</b> and <i>slanted</i></p><p>next</p>"));
        break;
    case Clipboard::richAndPlain:
        data->setHtml(QStringLiteral("<b>rich</b> form"));
        data->setText(QStringLiteral("plain form"));
        break;
    case Clipboard::pictureOnly:
        data->setImageData(QImage(4, 4, QImage::Format_ARGB32));
        break;
    case Clipboard::hostileRich:
        data->setHtml(QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body>"
            "<img src=\"/dev/zero\">only <a href=\"file:///etc/passwd\">this</a></body></html>"));
        break;
    }
    clipboard->setMimeData(data);
}

QWidget* make(Editor editor)
{
    switch (editor) {
    case Editor::growing:
        return new GrowingTextEdit({1, 6}, 3);
    case Editor::plain:
        return new PlainTextEditor;
    case Editor::line:
        return new PlainLineEdit;
    }
    return nullptr;
}

QString textOf(QWidget* editor)
{
    if (auto* growing = qobject_cast<QTextEdit*>(editor))
        return growing->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->toPlainText();
    return static_cast<QLineEdit*>(editor)->text();
}

} // namespace

Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(Clipboard)

class TestPastedText : public QObject
{
    Q_OBJECT
private slots:
    void pasteKey_data();
    void pasteKey();
    void editorsOwnPasteAndDrop_data();
    void editorsOwnPasteAndDrop();
    void readingTheData_data();
    void readingTheData();
    void aDroppedLinkGoesInAsDragged_data();
    void aDroppedLinkGoesInAsDragged();
};

void TestPastedText::pasteKey_data()
{
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<Clipboard>("clipboard");
    QTest::addColumn<QString>("inserted");
    const struct {
        Clipboard state;
        const char* name;
        QString inserted;
    } states[] = {
        {Clipboard::cleared, "a cleared clipboard", QString()},
        {Clipboard::ownerless, "a clipboard whose owner went away", QString()},
        {Clipboard::empty, "no data", QString()},
        {Clipboard::pictureOnly, "a picture only", QString()},
        {Clipboard::plainText, "plain text", QStringLiteral("plain words\nsecond line")},
        {Clipboard::richOnly, "rich text only", QStringLiteral("bold and slanted\nnext")},
        {Clipboard::richAndPlain, "rich and plain text", QStringLiteral("plain form")},
        {Clipboard::hostileRich, "rich text naming local files", QStringLiteral("only this")},
    };
    const struct {
        Editor editor;
        const char* name;
    } editors[] = {{Editor::growing, "growing field"},
                   {Editor::plain, "plain editor"},
                   {Editor::line, "line"}};
    for (const auto& e : editors) {
        for (const auto& s : states)
            QTest::addRow("%s, %s", e.name, s.name) << e.editor << s.state << s.inserted;
    }
}

void TestPastedText::pasteKey()
{
    QFETCH(Editor, editor);
    QFETCH(Clipboard, clipboard);
    QFETCH(QString, inserted);
    std::unique_ptr<QWidget> widget(make(editor));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->setFocus();
    QTest::keyClicks(widget.get(), QStringLiteral("ab"));
    fill(clipboard);
    QToolTip::hideText();
    QTest::keySequence(widget.get(), QKeySequence::Paste);
    QCOMPARE(textOf(widget.get()), QStringLiteral("ab") + inserted);
    // A clipboard that names text and hands over none (its owner gone, or
    // its hand-over of a long text timed out) is never a silent paste: the
    // reader is told beside the caret. One with nothing of text says nothing.
    const bool told = QToolTip::isVisible() && QToolTip::text() == PastedText::nothingPastedMessage();
    QCOMPARE(told, clipboard == Clipboard::ownerless);
}

void TestPastedText::editorsOwnPasteAndDrop_data()
{
    QTest::addColumn<Editor>("editor");
    QTest::newRow("growing field") << Editor::growing;
    QTest::newRow("plain editor") << Editor::plain;
}

void TestPastedText::editorsOwnPasteAndDrop()
{
    // The context menu's Paste and the middle button go through paste().
    QFETCH(Editor, editor);
    std::unique_ptr<QWidget> widget(make(editor));
    auto paste = [&] {
        if (auto* growing = qobject_cast<QTextEdit*>(widget.get()))
            growing->paste();
        else
            static_cast<QPlainTextEdit*>(widget.get())->paste();
    };
    fill(Clipboard::ownerless);
    paste();
    QCOMPARE(textOf(widget.get()), QString());
    fill(Clipboard::richOnly);
    paste();
    QCOMPARE(textOf(widget.get()), QStringLiteral("bold and slanted\nnext"));

    // A drop of rich text lands as its words.
    QMimeData dropped;
    dropped.setHtml(QStringLiteral("<h1>Title</h1>"));
    auto* viewport = qobject_cast<QAbstractScrollArea*>(widget.get())->viewport();
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(textOf(widget.get()).contains(QStringLiteral("Title")));
    QVERIFY(!textOf(widget.get()).contains(u'<'));
}

void TestPastedText::readingTheData_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                << "one\ntwo";
    QTest::newRow("a picture is left out") << "before<img src=\"x.png\">after"
                                           << "beforeafter";
    QTest::newRow("entities") << "a &amp; b &lt;c&gt;"
                              << "a & b <c>";
    QTest::newRow("a script is no text") << "<script>alert(1)</script>words"
                                         << "words";
}

void TestPastedText::readingTheData()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QMimeData data;
    data.setHtml(html);
    QCOMPARE(PastedText::from(&data), plain);
    QCOMPARE(PastedText::from(nullptr), QString());
    QVERIFY(!PastedText::offersText(nullptr));
    OwnerlessData ownerless;
    QCOMPARE(PastedText::from(&ownerless), QString());
}

void TestPastedText::aDroppedLinkGoesInAsDragged_data()
{
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QByteArray>("links"); // as a drag carries them, "text/uri-list"
    QTest::addColumn<QString>("inserted");
    const struct {
        const char* name;
        QByteArray links;
        QString inserted;
    } drops[] = {
        {"a link with an escaped space", "https://example.org/a%20b?q=%2F\r\n",
         QStringLiteral("https://example.org/a%20b?q=%2F")},
        {"a file whose name has a space", QUrl::fromLocalFile(QStringLiteral("/tmp/some file.txt")).toEncoded() + "\r\n",
         QStringLiteral("file:///tmp/some%20file.txt")},
        {"two links and a comment", "# dragged\r\nhttps://example.org/x%2F%23\r\nhttps://example.org/y\r\n",
         QStringLiteral("https://example.org/x%2F%23\nhttps://example.org/y")},
    };
    const struct {
        Editor editor;
        const char* name;
    } editors[] = {{Editor::growing, "growing field"}, {Editor::plain, "plain editor"}, {Editor::line, "line"}};
    for (const auto& e : editors)
        for (const auto& d : drops)
            QTest::addRow("%s, %s", e.name, d.name) << e.editor << d.links << d.inserted;
}

void TestPastedText::aDroppedLinkGoesInAsDragged()
{
    // Qt reads links without text of their own as a reader is shown them,
    // percent-decoded: "%20" dropped went in as a space, which leads
    // elsewhere, and a file's name with a raw space. They go in as dragged,
    // whether dropped or pasted.
    QFETCH(Editor, editor);
    QFETCH(QByteArray, links);
    QFETCH(QString, inserted);
    const QString list = QStringLiteral("text/uri-list");
    QMimeData data;
    data.setData(list, links);
    QCOMPARE(PastedText::from(&data), inserted);
    std::unique_ptr<QWidget> widget(make(editor));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    auto* area = qobject_cast<QAbstractScrollArea*>(widget.get());
    QWidget* target = area ? area->viewport() : widget.get();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(textOf(widget.get()), inserted);

    // Copied as links alone, pasted as they were.
    auto* copied = new QMimeData;
    copied->setData(list, links);
    QApplication::clipboard()->setMimeData(copied);
    widget->setFocus();
    QTest::keySequence(widget.get(), QKeySequence::SelectAll);
    QTest::keySequence(widget.get(), QKeySequence::Paste);
    QCOMPARE(textOf(widget.get()), inserted);

    // Text the drag gives of its own goes in as it is.
    QMimeData both;
    both.setData(list, links);
    both.setText(QStringLiteral("a name of its own"));
    QCOMPARE(PastedText::from(&both), QStringLiteral("a name of its own"));
}

QTEST_MAIN(TestPastedText)
#include "tst_pastedtext.moc"
