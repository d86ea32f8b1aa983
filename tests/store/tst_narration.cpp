// Cutting prose into speech pieces, choosing a passage's voice and finding a
// character's sample line: the tables of their edge cases and, over generated
// texts, the rule that no word is lost.

#include "media/narration.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QString repeated(const QString& unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Pieces are trimmed where the text is cut, so the spaces around a cut are gone from them. Taking
// whitespace out of both sides lets noWordIsLost() compare the remaining characters and their
// order. Going by QChar is enough, since neither half of a surrogate pair counts as a space.
QString withoutWhitespace(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

// The id is the one field set, because voiceID() is tested on whom a patch names, looked up in the
// settings' voice map.
Domain::CharacterPatch upsert(const QString& id)
{
    Domain::CharacterPatch patch;
    patch.id = id;
    return patch;
}

// Version ids are built from the turn's id and the position, so the second argument's first text
// in turn "t3" becomes "t3_v0". A caller that selects a version must spell that id the same way.
// Without a selection the field stays empty.
Domain::Turn turnWith(const QString& id, const QStringList& versions, const QString& selected = {})
{
    Domain::Turn turn;
    turn.id = id;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        Domain::QuillmereVariant variant;
        variant.id = QStringLiteral("%1_v%2").arg(id).arg(i);
        variant.quillmere = versions[i];
        turn.variants.append(variant);
    }
    turn.selectedVariantID = selected;
    return turn;
}

} // namespace

// Qt Test runs the slots in declaration order and calls a test once for each row of the slot with
// the same name plus _data. Expected values are written out in the tables where the answer is a
// matter of rules, while the rejoining tests compare the result with the input itself.
class TestNarration : public QObject {
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void sentencesRejoin_data();
    void sentencesRejoin();
    void fitKeepsSpaces();
    void noWordIsLost_data();
    void noWordIsLost();
    void voiceID_data();
    void voiceID();
    void mentions_data();
    void mentions();
    void quotedLine_data();
    void quotedLine();
    void spokenLine_data();
    void spokenLine();
    void utf8Size_data();
    void utf8Size();
};

// Rows with an empty expected list and a count above zero are those whose exact cut is left open.
// For a count of zero the size check alone already settles the result.
void TestNarration::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");  // empty list with "count" > 0: only the count is checked
    QTest::addColumn<int>("count");

    // 3000 bytes; a capital starts each sentence, so the next one begins after its full stop.
    const QString sentence3000 = QStringLiteral("Word ") + repeated(QStringLiteral("abcd "), 598) + QStringLiteral("end. ");
    QTest::newRow("empty") << QString() << 4600 << QStringList() << 0;
    QTest::newRow("only spaces and line breaks") << QStringLiteral("  \n\r\n\t \u2028 ") << 4600 << QStringList() << 0;
    QTest::newRow("short, trimmed") << QStringLiteral("  One. Two. Three.\n") << 4600
                                    << QStringList{QStringLiteral("One. Two. Three.")} << 1;
    // A unit is four two-byte letters, a full stop and a space, ten bytes. 333 units and two more
    // letters make 3334 bytes, which fits under 4600.
    QTest::newRow("4000 bytes of two-byte letters are one piece")
        << repeated(QStringLiteral("\u00e9\u00e9\u00e9\u00e9. "), 333) + QStringLiteral("\u00e9\u00e9") << 4600
        << QStringList() << 1;
    // A unit is eleven two-byte letters and two ASCII characters, 24 bytes, so 200 units make 4800
    // bytes but just 2600 characters. Counting characters against the limit of 4600 would wrongly
    // leave one piece.
    QTest::newRow("4800 bytes of two-byte letters are cut")
        << repeated(QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9. "), 200)
        << 4600 << QStringList() << 2;
    // Two of these sentences together would take 6000 bytes, over 4600, so none can share a piece
    // with its neighbour. The expected pieces are trimmed because the space after the full stop
    // falls at the cut.
    QTest::newRow("three sentences of 3000 bytes")
        << sentence3000 + sentence3000 + sentence3000 << 4600
        << QStringList{sentence3000.trimmed(), sentence3000.trimmed(), sentence3000.trimmed()} << 3;
    // "aaaa  bbbb" is exactly 10 bytes, so a piece may be as long as the limit. The double space
    // inside it must stay, while the single space at the cut goes.
    QTest::newRow("two spaces between words survive")
        << QStringLiteral("aaaa  bbbb cccc dddd") << 10 << QStringList{QStringLiteral("aaaa  bbbb"), QStringLiteral("cccc dddd")}
        << 2;
    // A word of 5000 bytes is over the limit but is not split. The short texts on either side
    // become pieces of their own instead of being joined to it.
    QTest::newRow("a long word stands alone")
        << QStringLiteral("Before it. ") + repeated(QStringLiteral("x"), 5000) + QStringLiteral(" after it.") << 4600
        << QStringList{QStringLiteral("Before it."), repeated(QStringLiteral("x"), 5000), QStringLiteral("after it.")} << 3;
}

void TestNarration::pieces()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    const QStringList got = Narration::pieces(text, limit);
    QCOMPARE(got.size(), count);
    if (!expected.isEmpty())
        QCOMPARE(got, expected);
    // The emptiness check comes first because front() and back() need at least one character. A
    // failed QVERIFY leaves the function, so they are not reached for an empty piece.
    for (const QString& piece : got) {
        QVERIFY(!piece.isEmpty());
        QVERIFY(!piece.front().isSpace() && !piece.back().isSpace());
    }
}

void TestNarration::sentencesRejoin_data()
{
    // The second column is a lower bound, as the exact number of sentences is not what this test
    // fixes. Empty text still has to give one entry, unlike pieces(), which gives none for it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("plain") << QStringLiteral("One. Two? Three!") << 3;
    QTest::newRow("line breaks") << QStringLiteral("One.\nTwo.\r\n\r\nThree") << 3;
    QTest::newRow("no sentence end") << QStringLiteral("no end at all") << 1;
    QTest::newRow("empty") << QString() << 1;
}

void TestNarration::sentencesRejoin()
{
    QFETCH(QString, text);
    QFETCH(int, atLeast);
    const QStringList sentences = Narration::sentences(text);
    QVERIFY(sentences.size() >= atLeast);
    // Joining with nothing in between must give back the text exactly, so sentences() may neither
    // trim nor drop what stands between two sentences.
    QCOMPARE(sentences.join(QString()), text);
    // The join would also hold if the line break opened the second sentence. This check settles
    // that it belongs to the end of the first.
    if (text == QStringLiteral("One.\nTwo.\r\n\r\nThree"))
        QCOMPARE(sentences.first(), QStringLiteral("One.\n"));
}

void TestNarration::fitKeepsSpaces()
{
    QCOMPARE(Narration::fit(QStringLiteral("short"), 10), QStringList{QStringLiteral("short")});
    // "aaa bbb" fills the limit of 7, and the space after it stays on the chunk, making it 8 long.
    // The space at a cut therefore does not count against the limit, and joining the chunks
    // restores the text.
    const QStringList chunks = Narration::fit(QStringLiteral("aaa bbb ccc ddd"), 7);
    QCOMPARE(chunks, (QStringList{QStringLiteral("aaa bbb "), QStringLiteral("ccc ddd")}));
    QCOMPARE(chunks.join(QString()), QStringLiteral("aaa bbb ccc ddd"));
    // Other whitespace stays inside words.
    QCOMPARE(Narration::fit(QStringLiteral("aa\tbb\u00a0cc dd"), 8),
             (QStringList{QStringLiteral("aa\tbb\u00a0cc "), QStringLiteral("dd")}));
}

void TestNarration::noWordIsLost_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("limit");
    // Seeds 1, 2 and 3 get the limits 200, 4600 and 40, and the pattern repeats, so each limit is
    // met by four seeds. The seed is also the row's name, so a failing text can be made again by
    // running that row.
    for (int seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %d", seed) << seed << (seed % 3 == 0 ? 40 : seed % 3 == 1 ? 200 : 4600);
}

void TestNarration::noWordIsLost()
{
    QFETCH(int, seed);
    QFETCH(int, limit);
    QRandomGenerator random{quint32(seed)};
    // The words mix one- to four-byte characters, a combining accent, an emoji with a variation
    // selector and right-to-left letters. The last one is 60 bytes long, so it is over the limit
    // of 40 in the rows that use it.
    const QStringList words{QStringLiteral("lantern"),      QStringLiteral("caf\u00e9"),
                            QStringLiteral("e\u0301toile"), QStringLiteral("\U0001F56F\uFE0F"),
                            QStringLiteral("\u6f22\u5b57"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd"),
                            QStringLiteral("road"),         QStringLiteral("a"),
                            repeated(QStringLiteral("long"), 15)};
    // Some gaps hold no plain space, such as the line separator or a comma with a tab. The words
    // on both sides of such a gap need not be parted by a cut at spaces.
    const QStringList gaps{QStringLiteral(" "),      QStringLiteral("  "), QStringLiteral(". "),
                           QStringLiteral("!\r\n"),  QStringLiteral("\u2028"), QStringLiteral("? "),
                           QStringLiteral(",\t"),    QStringLiteral("\n\n")};
    // Odd seeds start with spaces, and seeds 4, 8 and 12 end on a word with no closing gap, so
    // both ends of the text are met with and without whitespace. Between them stand 50 to 3049
    // words.
    QString text = seed % 2 ? QStringLiteral("  ") : QString();
    const int count = 50 + int(random.bounded(3000));
    for (int i = 0; i < count; ++i) {
        text += words[random.bounded(int(words.size()))];
        text += gaps[random.bounded(int(gaps.size()))];
    }
    if (seed % 4 == 0)
        text += QStringLiteral("and no end");

    QCOMPARE(Narration::sentences(text).join(QString()), text);
    const QStringList pieces = Narration::pieces(text, limit);
    QCOMPARE(withoutWhitespace(pieces.join(QString())), withoutWhitespace(text.trimmed()));
    for (const QString& piece : pieces) {
        QVERIFY(!piece.isEmpty());
        QVERIFY2(!piece.front().isSpace() && !piece.back().isSpace(), qPrintable(piece));
        // Going over the limit is allowed just for a piece that cannot be cut at a plain space. A
        // tab or line break inside such a piece is no fault, since those do not part words for the
        // cut.
        if (Narration::utf8Size(piece) > limit)
            QVERIFY2(!piece.contains(u' '), "only a single word exceeds the limit");
    }
}

void TestNarration::voiceID_data()
{
    // A character's voice is taken when exactly one upserted entry has a voice, otherwise the
    // narrator's is. Entries are counted and not distinct voices, so two characters sharing
    // voice_a, or c_a listed twice, fall back to "narr".
    QTest::addColumn<QStringList>("upserted");
    QTest::addColumn<QString>("narrator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nobody") << QStringList() << "narr" << "narr";
    QTest::newRow("nobody with a voice") << QStringList{"c_mute"} << "narr" << "narr";
    QTest::newRow("one cast to A") << QStringList{"c_a"} << "narr" << "voice_a";
    QTest::newRow("one cast, one not") << QStringList{"c_mute", "c_a"} << "narr" << "voice_a";
    QTest::newRow("A and B") << QStringList{"c_a", "c_b"} << "narr" << "narr";
    QTest::newRow("two cast to A") << QStringList{"c_a", "c_a2"} << "narr" << "narr";
    QTest::newRow("the same twice") << QStringList{"c_a", "c_a"} << "narr" << "narr";
    QTest::newRow("empty narrator") << QStringList() << "" << "";
}

void TestNarration::voiceID()
{
    QFETCH(QStringList, upserted);
    QFETCH(QString, narrator);
    QFETCH(QString, expected);
    Domain::StorySettings settings;
    settings.narratorVoiceID = narrator;
    // c_a and c_a2 share a voice to tell counting characters from counting voices. c_mute is in
    // the map with an empty voice, which must count the same as having none.
    settings.characterVoices = {{"c_a", "voice_a"}, {"c_a2", "voice_a"}, {"c_b", "voice_b"}, {"c_mute", ""}};
    Domain::QuillmereVariant variant;
    for (const QString& id : upserted)
        variant.patch.charactersUpsert.append(upsert(id));
    QCOMPARE(Narration::voiceID(variant, settings), expected);
}

// Case and accents are ignored on both sides, but a match must not touch a letter or digit, so
// "Ann2" fails. "Anne met Ann" needs the search to go on after its first match is rejected.
void TestNarration::mentions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("lower case") << "Ann" << "ann said" << true;
    QTest::newRow("comma after") << "Ann" << "Ann, come here" << true;
    QTest::newRow("accent and capitals") << "Ann" << "\u00c1NN!" << true;
    QTest::newRow("combining accent") << "Ann" << "A\u0301nn waits" << true;
    QTest::newRow("inside Anne") << "Ann" << "Anne" << false;
    QTest::newRow("inside Joanna") << "Ann" << "Joanna" << false;
    QTest::newRow("second match whole") << "Ann" << "Anne met Ann" << true;
    QTest::newRow("accented name") << "Zo\u00eb" << "zoe laughed" << true;
    QTest::newRow("number after") << "Ann" << "Ann2" << false;
    QTest::newRow("emoji before") << "Ann" << "\U0001F56FAnn" << true;
    // This letter is stored as a surrogate pair, so the character before the name has to be read
    // as a whole pair. The emoji in the row above is a pair too, but no letter, and does not block
    // the match.
    QTest::newRow("letter outside the basic plane before") << "Ann" << "\U0001D400Ann" << false;
}

void TestNarration::mentions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(Narration::mentions(name, text), found);
}

// A quote that is too short is passed over and the search goes on after its closing mark. The
// length is judged before the cut, which is why limits of 10 and 3 still give a line.
void TestNarration::quotedLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");  // "-" for none
    QTest::newRow("short then long") << "He said \"Hi!\" and then \u201cthe lanterns are all out\u201d." << 220
                                     << "the lanterns are all out";
    QTest::newRow("cut to the limit") << "He said \"Hi!\" and then \u201cthe lanterns are all out\u201d." << 10
                                      << "the lanter";
    QTest::newRow("mixed marks") << "\u201dOpened by a right mark\" ok" << 220 << "Opened by a right mark";
    QTest::newRow("a short quote's closing mark does not reopen")
        << "\"Hi\" she said, \"then long enough here" << 220 << "-";
    QTest::newRow("open, never closed") << "\u201cNever closed at all, the lantern" << 220 << "-";
    QTest::newRow("no quote") << "Nothing quoted here at all." << 220 << "-";
    QTest::newRow("trimmed") << "\"   twelve chars ok   \"" << 220 << "twelve chars ok";
    QTest::newRow("the cut keeps whole characters")
        << "\"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301\"" << 3
        << "e\u0301e\u0301e\u0301";
    // Eleven emoji are 22 UTF-16 units and are still refused, while the twelve accented letters in
    // the row above are enough. The minimum is thus counted in whole characters.
    QTest::newRow("emoji count as one") << "\"\U0001F56F\U0001F56F\U0001F56F\U0001F56F\U0001F56F\U0001F56F"
                                           "\U0001F56F\U0001F56F\U0001F56F\U0001F56F\U0001F56F\"" << 220 << "-";
}

void TestNarration::quotedLine()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    const std::optional<QString> got = Narration::quotedLine(text, limit);
    if (expected == QLatin1String("-"))
        QCOMPARE(got, std::nullopt);
    else
        QCOMPARE(got.value_or(QStringLiteral("<none>")), expected);
}

// An empty expected text means no line was found. Ilse gets none because the quote in her turn
// stands on the line above her name: name and quote have to share a line.
void TestNarration::spokenLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("newest turn first") << "Mara" << "The newest words of all.";
    QTest::newRow("older turn") << "Tobin" << "Tobin's older words here.";
    QTest::newRow("trimmed name") << " \tMara\t " << "The newest words of all.";
    QTest::newRow("one character") << "M" << "";
    QTest::newRow("only spaces") << "   " << "";
    QTest::newRow("a name on no line with a quote") << "Nobody" << "";
    QTest::newRow("quotes without the name never used") << "Ilse" << "";
}

void TestNarration::spokenLine()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Domain::Story story;
    // The last turn appended is the newest. Mara also speaks here, so her row would give "The
    // oldest words of all." if turns were read from the front.
    story.turns.append(turnWith(QStringLiteral("t1"), {QStringLiteral("Tobin said, \"Tobin's older words here.\"\n"
                                                                      "Mara said, \"The oldest words of all.\"")}));
    story.turns.append(turnWith(QStringLiteral("t2"), {QStringLiteral("\"Some unnamed speaker talks.\"\nIlse nods.")}));
    // The selected version is read, not the last one.
    story.turns.append(turnWith(QStringLiteral("t3"),
                                {QStringLiteral("Mara sighs. \"The newest words of all.\""),
                                 QStringLiteral("Mara sighs. \"Not the selected version.\"")},
                                QStringLiteral("t3_v0")));
    // The newest turn has no text, so the search has to step past it to reach t3.
    story.turns.append(turnWith(QStringLiteral("t4"), {QString()}));
    QCOMPARE(Narration::spokenLine(name, story, 220), expected);
}

void TestNarration::utf8Size_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "lantern";
    QTest::newRow("two bytes") << "caf\u00e9";
    QTest::newRow("three bytes") << "\u6f22\u5b57";
    QTest::newRow("four bytes") << "\U0001F56F!";
    // A high surrogate with no partner must not swallow the letter after it when sizes are added
    // up. The encoder's own output is the expected size, so the table needs no byte counts.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("a");
}

void TestNarration::utf8Size()
{
    QFETCH(QString, text);
    QCOMPARE(Narration::utf8Size(text), text.toUtf8().size());
}

QTEST_GUILESS_MAIN(TestNarration)
#include "tst_narration.moc"
