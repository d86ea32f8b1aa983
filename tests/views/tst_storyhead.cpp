// The story head at the top of the reading column: its derived texts as
// tables, and what the head shows for a full seed and an empty one.

#include "disclosure.h"
#include "headfixtures.h"
#include "openedstory.h"
#include "reading/readingcolumn.h"
#include "reading/storyhead.h"
#include "readingtesting.h"

#include <QLabel>
#include <QTest>

using storyhost::Json;

namespace {

// Fields after the name default to an empty string, so a row can pass {} to skip one and still set
// a later one. The order is name, pronouns, role, nature, desire.
Domain::CharacterSeed character(QString name, QString pronouns = {}, QString role = {},
                                QString nature = {}, QString desire = {})
{
    Domain::CharacterSeed seed;
    seed.name = std::move(name);
    seed.pronouns = std::move(pronouns);
    seed.role = std::move(role);
    seed.nature = std::move(nature);
    seed.desire = std::move(desire);
    return seed;
}

} // namespace

// The first tests call StoryHead's static text functions on seeds built in place, with no window
// or host. The column tests then open a story on the test host and look at the head inside a shown
// ReadingColumn, and the last test builds a head by itself. QtTest runs a slot ending in _data
// before the slot of the same name, which then runs once for each row.
class TestStoryHead : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect each part to be trimmed, to lose one final stop, and to be joined by a
    // middle dot when something is left of both.
    void descriptor_data()
    {
        QTest::addColumn<QString>("world");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("descriptor");
        QTest::newRow("both") << "A drowned city."
                              << "Hopeful" << QString::fromUtf8("A drowned city \u00B7 Hopeful");
        // A blank world must take its separator with it: the result is "Grim", not a dot followed
        // by "Grim". The tone loses its stop even when it stands alone.
        QTest::newRow("blank world") << "   "
                                     << "Grim."
                                     << "Grim";
        // Three stops go in and two come out, so the stop is dropped once rather than until none
        // is left.
        QTest::newRow("one stop dropped once") << "Dusk..."
                                               << ""
                                               << "Dusk..";
        // The order of steps matters here. Before trimming, "\n Harbour. \n" ends in a line break,
        // so a stop looked for first would not be found.
        QTest::newRow("trimmed first") << "\n Harbour. \n"
                                       << " Wry " << QString::fromUtf8("Harbour \u00B7 Wry");
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
        // The part becomes empty after its stop is dropped, so emptiness has to be judged then and
        // not just on the text as written.
        QTest::newRow("only a stop") << "."
                                     << ""
                                     << "";
    }
    void descriptor()
    {
        QFETCH(QString, world);
        QFETCH(QString, tone);
        QFETCH(QString, descriptor);
        Domain::StorySeed seed;
        seed.world = world;
        seed.tone = tone;
        QCOMPARE(StoryHead::descriptor(seed), descriptor);
    }

    // The count of others changes between rows to show that it has no effect: no companions and
    // three others still give "you".
    void castSummary_data()
    {
        QTest::addColumn<int>("companions");
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << 0 << 3 << "you";
        // One companion takes the singular "other"; from two on the plural is expected.
        QTest::newRow("one") << 1 << 0 << "you and 1 other";
        QTest::newRow("two") << 2 << 5 << "you and 2 others";
        QTest::newRow("eleven") << 11 << 0 << "you and 11 others";
    }
    void castSummary()
    {
        QFETCH(int, companions);
        QFETCH(int, others);
        QFETCH(QString, summary);
        Domain::StorySeed seed;
        // All companions share one name, so the row with eleven also shows that equal names are
        // counted separately and not merged.
        for (int i = 0; i < companions; ++i)
            seed.companions.append(character(QStringLiteral("C")));
        for (int i = 0; i < others; ++i)
            seed.others.append(character(QStringLiteral("O")));
        QCOMPARE(StoryHead::castSummary(seed), summary);
    }

    // The headline joins name and pronouns; the detail joins role, nature and the desire after
    // "Wants: ". A missing part leaves no separator behind, so a role and a desire without a
    // nature have a single dot between them.
    void headlineAndDetail_data()
    {
        QTest::addColumn<Domain::CharacterSeed>("seed");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        QTest::newRow("nothing") << character({}) << "Unnamed"
                                 << "";
        QTest::newRow("name and pronouns")
            << character("Mara", "she/her") << QString::fromUtf8("Mara \u00B7 she/her") << "";
        QTest::newRow("pronouns without a name")
            << character({}, "they/them") << QString::fromUtf8("Unnamed \u00B7 they/them") << "";
        // "Unnamed" replaces an empty name, while a name of two spaces is shown as it stands.
        // Unlike the descriptor, the headline does not trim.
        QTest::newRow("blank name shown") << character("  ") << "  "
                                          << "";
        QTest::newRow("role and desire")
            << character("Mara", {}, "Smuggler", {}, "a ship of her own") << "Mara"
            << QString::fromUtf8("Smuggler \u00B7 Wants: a ship of her own");
        QTest::newRow("all three")
            << character("Ivo", {}, "Keeper", "Patient", "quiet") << "Ivo"
            << QString::fromUtf8("Keeper \u00B7 Patient \u00B7 Wants: quiet");
    }
    void headlineAndDetail()
    {
        QFETCH(Domain::CharacterSeed, seed);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        QCOMPARE(StoryHead::headline(seed), headline);
        QCOMPARE(StoryHead::detail(seed), detail);
    }

    // Titles follow the same rule as names: an empty one gets a fallback and a blank one is kept.
    // Without a perspective toldAs gives no value at all, rather than an empty text that would
    // still take up a line.
    void titles()
    {
        QCOMPARE(StoryHead::shownTitle(QString()), QStringLiteral("Untitled"));
        QCOMPARE(StoryHead::shownTitle(QStringLiteral("   ")), QStringLiteral("   "));
        QCOMPARE(StoryHead::toldAs(std::nullopt), std::nullopt);
        QCOMPARE(StoryHead::toldAs(Domain::Perspective::first),
                 std::optional<QString>("Told as: I"));
        QCOMPARE(StoryHead::toldAs(Domain::Perspective::second),
                 std::optional<QString>("Told as: You"));
        QCOMPARE(StoryHead::toldAs(Domain::Perspective::third),
                 std::optional<QString>("Told as: They"));
    }

    void aFullSeedOnTheColumn()
    {
        testsupport::OpenedStory o({.seed = [](storyhost::HostState& host) {
            storyhost::giveFullSeed(storyhost::seedStory(host, "s1", 2, "The Lantern Road"));
            return std::string("s1");
        }});
        ReadingColumn column(o.store(), o.story());
        column.resize(700, 600);
        column.show();
        StoryHead* head = column.head();
        QVERIFY(head);
        // The texts are taken while the cast is still closed, yet they must include Wren and her
        // role: shownTexts covers the folded part too.
        const QStringList texts = head->shownTexts();
        QCOMPARE(texts.first(), QStringLiteral("The Lantern Road"));
        QVERIFY(texts.contains(QStringLiteral("Told as: You")));
        QVERIFY(texts.contains(
            QString::fromUtf8("A harbour city under a tide of fog \u00B7 Wry and tender")));
        // The repeated "debts" is expected twice, so tags are shown as the seed lists them,
        // without merging duplicates.
        QCOMPARE(head->shownTags(), (QStringList{"found family", "debts", "debts"}));
        QVERIFY(texts.contains(QString::fromUtf8("Wren \u00B7 she/her")));
        QVERIFY(texts.contains(QStringLiteral("Companion")));
        // The others of the seed are never shown nor counted.
        QVERIFY(!texts.join('|').contains(QStringLiteral("Harbourmaster")));
        QVERIFY(!head->cast()->isOpen());
        QVERIFY(head->cast()->isSummaryShown());
        QCOMPARE(StoryHead::castSummary(o.story().seed),
                 QStringLiteral("you and 2 others"));
        head->cast()->header()->click();
        QVERIFY(head->cast()->isOpen());
        // The premise shows at most three lines.
        QLabel* premise = nullptr;
        // The label is found by the whole premise, because its text stays complete even when fewer
        // words are drawn.
        for (QLabel* label : head->findChildren<QLabel*>())
            if (label->text() == o.story().seed.premise)
                premise = label;
        QVERIFY(premise);
        QTRY_VERIFY(premise->height() > 0);
        // Two pixels of tolerance still catch a fourth line: with a spacing of 16 the limit is 50,
        // and four lines would need 64.
        QVERIFY(premise->height() <= QFontMetrics(premise->font()).lineSpacing() * 3 + 2);
    }

    // A premise longer than three lines is cut after the third with an
    // ellipsis, never mid-sentence without one; a short one is shown whole.
    void aCutPremiseEndsInAnEllipsis_data()
    {
        QTest::addColumn<QString>("premise");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        const QString long_ = QStringLiteral(
            "A lamplighter in a harbour city under a tide of fog finds that the lamps she lights each dusk "
            "keep the drowned from walking, and that someone has begun, one street at a time, to put them out.");
        // The same text is used at two widths, so the difference between cut and whole comes from
        // the width alone.
        QTest::newRow("long, narrow") << long_ << 260 << 3 << true;
        QTest::newRow("long, wide") << long_ << 4000 << 1 << false;
        QTest::newRow("short") << QStringLiteral("A lamplighter.") << 260 << 1 << false;
        // Line breaks in the premise count as lines. Four short lines fit easily into 400 pixels
        // across and are still cut after the third.
        QTest::newRow("line breaks past the third")
            << QStringLiteral("One.\nTwo.\nThree.\nFour.") << 400 << 3 << true;
    }
    void aCutPremiseEndsInAnEllipsis()
    {
        QFETCH(QString, premise);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        // One font serves both the clamping and the measuring below; with two fonts the width
        // check would mean nothing.
        const QFont font = QFont();
        const QStringList shown = StoryHead::clampedLines(premise, font, width, 3);
        QCOMPARE(shown.size(), cut ? 3 : lines);
        const QFontMetrics metrics(font);
        for (const QString& line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // This works both ways: a cut text must end in an ellipsis, and a whole one must not gain
        // one.
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(shown.join(u' ').simplified(), QString(premise).replace(u'\n', u' ').simplified());
    }

    // Whether the premise is cut at this width depends on the font of the machine, so the test
    // accepts both outcomes and checks what holds in either.
    void aCutPremiseOnTheColumn()
    {
        testsupport::OpenedStory o({.seed = [](storyhost::HostState& host) {
            storyhost::giveFullSeed(storyhost::seedStory(host, "s1", 2, "The Lantern Road"));
            return std::string("s1");
        }});
        ReadingColumn column(o.store(), o.story());
        column.resize(300, 600);
        column.show();
        StoryHead* head = column.head();
        QVERIFY(head);
        QTRY_VERIFY(!head->premiseLines().isEmpty());
        const QStringList shown = head->premiseLines();
        QVERIFY(shown.size() <= 3);
        // Cut or not, every word drawn is the premise's, in order.
        QString drawn = shown.join(u' ');
        const bool cut = drawn.endsWith(QChar(0x2026));
        // The ellipsis is a single character, so removing one is enough. Both sides are then
        // simplified, since wrapping may change the white space between words.
        drawn.chop(cut ? 1 : 0);
        QVERIFY(o.story().seed.premise.simplified().startsWith(drawn.simplified()));
    }

    // The exact list shows that missing parts leave no empty text behind: there is no descriptor,
    // premise or perspective line. The story is declared before the head, so it outlives it.
    void anEmptyStory()
    {
        Domain::Story story;
        StoryHead head(story);
        QCOMPARE(head.shownTexts(), (QStringList{"Untitled", "Cast", "You", "Unnamed"}));
        QVERIFY(head.shownTags().isEmpty());
    }
};

QTEST_MAIN(TestStoryHead)
#include "tst_storyhead.moc"
