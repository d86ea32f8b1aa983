/*
 * Applies one change of the seeded cast at a time to a story's continuity characters through
 * followCastChange and checks which records move, appear or go. A data table gives the ids before,
 * the place, the name, the adopted id, the remove flag and the ids after. For each row follows()
 * builds the story, makes the change and compares the order of the ids, then opens the record now
 * standing in the changed place. A second test covers stories with no list of characters and a
 * description that is no object.
 */
#include "castmemory.h"

#include <QTest>

// The story memory's cast following the seeded cast on the stand-in host.

using namespace storyhost;
using Part = CastPlace::Part;
// addColumn<CastPlace>() and QFETCH store the value in a QVariant, which needs the type registered
// here, outside any namespace.
Q_DECLARE_METATYPE(CastPlace)

namespace {

// A memory record of the given id, named after it.
Json record(const std::string& id)
{
    // The description used in follows() has no "active" key, so finding it after an edit shows
    // that the old record was merged with the description, not replaced by it.
    return Json{{"id", id}, {"name", id}, {"mood", "watchful"}, {"active", true}};
}

// Protagonist p, companions m and t, other r, and what the writer added (f, g).
Json story(const std::vector<std::string>& ids)
{
    // Starting from an array keeps the field a list even when there are no ids; a default Json
    // would be null.
    Json characters = Json::array();
    for (const std::string& id : ids)
        characters.push_back(record(id));
    return Json{{"continuity", Json{{"characters", characters}}}};
}

// Reads the ids in list order, so a comparison checks positions as well as members. The const
// operator[] can't add missing keys, so the story must have its list of characters; the tests
// without one compare whole Json values instead.
QStringList idsOf(const Json& story)
{
    QStringList ids;
    for (const Json& character : story["continuity"]["characters"])
        ids << QString::fromStdString(character.value("id", std::string()));
    return ids;
}

} // namespace

class TestCastMemory : public QObject
{
    Q_OBJECT

private slots:
    void follows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<CastPlace>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("adopts");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("after");
        // Positions 0 to 5: p is the protagonist, m and t fill 1 and 2, r is at 3, and the
        // writer's f and g come after the seeded places.
        const QStringList full{"p", "m", "t", "r", "f", "g"};
        // The index counts within its own part, from 0. Without an index, a companion or other is
        // an addition after the last of its part. The counts are those before the change.
        const auto place = [](Part part, std::optional<int64_t> index) {
            return CastPlace{.part = part, .index = index, .companions = 2, .others = 1};
        };
        QTest::newRow("a companion removed") << full << place(Part::companion, 0) << QString() << QString() << true
                                             << QStringList{"p", "t", "r", "f", "g"};
        // Companion 1 stands at 1 + 1 = 2, so t goes and r, f and g each move up by one.
        QTest::newRow("the last companion removed") << full << place(Part::companion, 1) << QString() << QString()
                                                    << true << QStringList{"p", "m", "r", "f", "g"};
        // A new name leaves the id alone: the record stays t and is not renamed after "Tobin Ash".
        QTest::newRow("a companion edited") << full << place(Part::companion, 1) << "Tobin Ash" << QString() << false
                                            << full;
        // The new record goes to 1 + 2 = 3, after t and before r, with an id made from the name.
        QTest::newRow("a companion added") << full << place(Part::companion, std::nullopt) << "Rook" << QString()
                                           << false << QStringList{"p", "m", "t", "character_rook", "r", "f", "g"};
        // An added other goes to 1 + 2 + 1 = 4, so it stays ahead of the writer's own f and g.
        QTest::newRow("an other added") << full << place(Part::other, std::nullopt) << "Rook" << QString() << false
                                        << QStringList{"p", "m", "t", "r", "character_rook", "f", "g"};
        // Adopting g moves its existing record from 5 to 4, ahead of f, and keeps its id; no
        // record is made for "Gale".
        QTest::newRow("the writer's character adopted") << full << place(Part::other, std::nullopt) << "Gale" << "g"
                                                        << false << QStringList{"p", "m", "t", "r", "g", "f"};
        // No record has the id x, so the change falls back to a plain addition at 4 with an id
        // made from the name.
        QTest::newRow("an unknown character adopted") << full << place(Part::other, std::nullopt) << "Gale" << "x"
                                                      << false
                                                      << QStringList{"p", "m", "t", "r", "character_gale", "f", "g"};
        // The id is checked against the whole list, not just the seeded places: the writer already
        // holds character_rook at 4, so the newcomer at 3 gets the suffix _2.
        QTest::newRow("a name already taken") << QStringList{"p", "m", "t", "r", "character_rook"}
                                              << place(Part::companion, std::nullopt) << "Rook" << QString() << false
                                              << QStringList{"p", "m", "t", "character_rook_2", "r", "character_rook"};
        // The addition belongs at 1 + 2 = 3, but the list has only two records, so nothing is
        // inserted rather than put in a wrong place.
        QTest::newRow("a memory without the seeded places") << QStringList{"p", "m"}
                                                            << place(Part::companion, std::nullopt) << "Rook"
                                                            << QString() << false << QStringList{"p", "m"};
        QTest::newRow("a removal past the memory") << QStringList{"p"} << place(Part::companion, 1) << QString()
                                                   << QString() << true << QStringList{"p"};
        QTest::newRow("the protagonist edited") << full << place(Part::protagonist, std::nullopt) << "Ada Vell"
                                                << QString() << false << full;
    }

    void follows()
    {
        QFETCH(QStringList, before);
        QFETCH(CastPlace, place);
        QFETCH(QString, name);
        QFETCH(QString, adopts);
        QFETCH(bool, remove);
        QFETCH(QStringList, after);
        std::vector<std::string> ids;
        for (const QString& id : before)
            ids.push_back(id.toStdString());
        Json s = story(ids);
        // storytellerId carries the id to adopt; in the row for g it names a record that is
        // already in the list.
        const Json character{{"name", name.toStdString()},
                             {"pronouns", "they/them"},
                             {"role", "ferryman"},
                             {"storytellerId", adopts.toStdString()}};
        followCastChange(s, place, remove ? Json() : character, remove);
        QCOMPARE(idsOf(s), after);
        if (remove || name.isEmpty())
            return;
        // The record in the seed's place carries the seed's description and keeps its own state.
        int64_t position = 0;
        // Works out the place separately from followCastChange: the protagonist is 0, companions
        // start at 1 and others follow them. A missing index stands for the count, the slot just
        // after that part, so an added other is at 1 + 2 + 1 = 4.
        if (place.part == Part::companion)
            position = 1 + place.index.value_or(place.companions);
        else if (place.part == Part::other)
            position = 1 + place.companions + place.index.value_or(place.others);
        // Ends the row where the memory was too short to change, with position 3 in a list of two;
        // there is no record to look at.
        if (position >= int64_t(s["continuity"]["characters"].size()))
            return;
        const Json& held = s["continuity"]["characters"][size_t(position)];
        QCOMPARE(QString::fromStdString(held["name"]), name);
        QCOMPARE(QString::fromStdString(held["role"]), QStringLiteral("ferryman"));
        QVERIFY(held.contains("active"));
    }

    void storiesWithoutAMemoryCastStayAsTheyAre()
    {
        Json bare{{"continuity", Json::object()}};
        followCastChange(bare, CastPlace{.part = Part::companion}, Json{{"name", "Rook"}}, false);
        // Comparing the whole value also catches an empty "characters" list created by mere
        // access.
        QVERIFY(bare == (Json{{"continuity", Json::object()}}));
        Json none = Json::object();
        followCastChange(none, CastPlace{.part = Part::companion, .index = 0}, Json(), true);
        QVERIFY(none == Json::object());
        // A description that is no object names no one, but still takes the place.
        Json s = story({"p", "m"});
        // The place is 1 + 1 = 2, equal to the length of the list, so this is still a valid
        // append. With no name to build on, the id becomes character_someone.
        followCastChange(s, CastPlace{.part = Part::companion, .companions = 1}, Json("Rook"), false);
        QCOMPARE(idsOf(s), (QStringList{"p", "m", "character_someone"}));
    }
};

QTEST_MAIN(TestCastMemory)
#include "tst_castmemory.moc"
