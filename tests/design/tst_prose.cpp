#include "prose.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using Prose::Intent;
using Prose::Run;
using Prose::Runs;

Q_DECLARE_METATYPE(Prose::Runs)

namespace {
Run plain(const QString& t) { return {t, Intent::plain}; }
Run em(const QString& t) { return {t, Intent::emphasized}; }
Run strong(const QString& t) { return {t, Intent::stronglyEmphasized}; }

QString describe(const Runs& runs)
{
    QStringList parts;
    for (const Run& r : runs)
        parts << QStringLiteral("%1[%2]").arg(r.intent == Intent::plain ? "plain" : r.intent == Intent::emphasized ? "em" : "strong", r.text);
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestProse : public QObject {
    Q_OBJECT
private slots:
    void finished_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("empty") << QString() << Runs{};
        QTest::newRow("one asterisk") << "*" << Runs{plain("*")};
        QTest::newRow("two") << "**" << Runs{plain("**")};
        QTest::newRow("three") << "***" << Runs{plain("***")};
        QTest::newRow("four") << "****" << Runs{plain("****")};
        QTest::newRow("emphasis") << "*a*" << Runs{em("a")};
        QTest::newRow("strong") << "**a**" << Runs{strong("a")};
        QTest::newRow("inside a word") << "2*3*4" << Runs{plain("2"), em("3"), plain("4")};
        QTest::newRow("triple") << "***a***" << Runs{strong("*a"), plain("*")};
        QTest::newRow("double then triple") << "**a***" << Runs{strong("a"), plain("*")};
        QTest::newRow("single then double") << "*a**" << Runs{em("a"), plain("*")};
        QTest::newRow("space after single") << "a * b" << Runs{plain("a * b")};
        QTest::newRow("space after double") << "a ** b" << Runs{plain("a ** b")};
        QTest::newRow("closer after space passed over") << "*a *b*" << Runs{em("a *b")};
        QTest::newRow("line break inside") << "*a\nb*" << Runs{em("a\nb")};
        QTest::newRow("blank line stops") << "*a\n\nb*" << Runs{plain("*a\n\nb*")};
        QTest::newRow("no nesting") << "*a **b** c*" << Runs{em("a *"), plain("b** c*")};
        QTest::newRow("grapheme clusters") << QString::fromUtf8("*e\u0301t\u00e9*") << Runs{em(QString::fromUtf8("e\u0301t\u00e9"))};
        QTest::newRow("asterisk with a combining mark is no asterisk")
            << QString::fromUtf8("*\u0301a*") << Runs{plain(QString::fromUtf8("*\u0301a*"))};
        QTest::newRow("emoji content") << QString::fromUtf8("say *\U0001F600*!") << Runs{plain("say "), em(QString::fromUtf8("\U0001F600")), plain("!")};
    }
    void finished()
    {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        const Runs got = Prose::attributed(text);
        QVERIFY2(got == expected, qPrintable(describe(got)));
        QVERIFY(Prose::attributed(text) == got); // from the cache, identical
    }

    void streaming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("open emphasis") << "She said *hel" << Runs{plain("She said "), em("hel")};
        QTest::newRow("closing star dropped") << "She said *hello*" << Runs{plain("She said "), em("hello")};
        QTest::newRow("two trailing") << "She said *hello**" << Runs{plain("She said "), em("hello")};
        QTest::newRow("open strong") << "The **dra" << Runs{plain("The "), strong("dra")};
        QTest::newRow("dangling single") << "Word *" << Runs{plain("Word ")};
        QTest::newRow("dangling double") << "Word **" << Runs{plain("Word ")};
        QTest::newRow("only one") << "*" << Runs{};
        QTest::newRow("only two") << "**" << Runs{};
        QTest::newRow("only three") << "***" << Runs{};
        QTest::newRow("arithmetic") << "2 * 3 = 6" << Runs{plain("2 * 3 = 6")};
        QTest::newRow("inside word") << "2*3" << Runs{plain("2"), em("3")};
        QTest::newRow("parenthesis") << "*(aside" << Runs{plain("*(aside")};
        QTest::newRow("quotation") << QString::fromUtf8("*\u201CQuote") << Runs{em(QString::fromUtf8("\u201CQuote"))};
        QTest::newRow("blank line") << "*a\n\nb" << Runs{plain("*a\n\nb")};
        QTest::newRow("closed then open") << "**bold** and *it" << Runs{strong("bold"), plain(" and "), em("it")};
    }
    void streaming()
    {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        const Runs got = Prose::streaming(text);
        QVERIFY2(got == expected, qPrintable(describe(got)));
    }

    void streamingPrefixesNeverShowMarks()
    {
        // Every prefix of a passage arriving piece by piece shows no asterisk of
        // the span being written.
        const QString passage = QStringLiteral("She turned. *Not yet,* he said, **never** again.");
        for (int n = 0; n <= passage.size(); ++n) {
            const Runs runs = Prose::streaming(passage.left(n));
            for (const Run& r : runs)
                QVERIFY2(!r.text.contains(QLatin1Char('*')), qPrintable(passage.left(n) + " -> " + describe(runs)));
        }
        QVERIFY(Prose::streaming(passage) == Prose::attributed(passage));
    }

    void cacheIsBounded()
    {
        const int before = Prose::cachedCount();
        Prose::attributed(QStringLiteral("*cached once*"));
        const int after = Prose::cachedCount();
        Prose::attributed(QStringLiteral("*cached once*"));
        QCOMPARE(Prose::cachedCount(), after);
        QVERIFY(after >= before);
        // A text larger than the whole budget is served but never kept.
        const QString huge(Prose::cacheCharacterBudget + 10, QLatin1Char('a'));
        const int count = Prose::cachedCount();
        QCOMPARE(Prose::attributed(huge).size(), 1);
        QCOMPARE(Prose::cachedCount(), count);
    }

    void documentUsesFormatsNotMarkup()
    {
        QTextDocument doc;
        Prose::applyProseType(&doc, 18);
        Prose::fill(&doc, Prose::attributed(QStringLiteral("<b>x</b> *soft* and **hard** <img src=\"/etc/passwd\">")));
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>x</b> soft and hard <img src=\"/etc/passwd\">"));
        QTextCursor cursor(&doc);
        cursor.setPosition(doc.toPlainText().indexOf("soft") + 1);
        QVERIFY(cursor.charFormat().fontItalic());
        cursor.setPosition(doc.toPlainText().indexOf("hard") + 1);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        cursor.setPosition(2);
        QVERIFY(!cursor.charFormat().fontItalic());
        QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
    }
};

QTEST_MAIN(TestProse)
#include "tst_prose.moc"
