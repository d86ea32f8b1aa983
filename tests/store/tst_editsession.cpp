#include "drafting/editsession.h"

#include <QTest>

Q_DECLARE_METATYPE(HostCopy::Now)

namespace {

// An item of two fields, compared by its text alone (as an editor may
// leave a field it does not show out of the comparison).
struct SessionItem {
    QString title;
    QString text;
};

bool sameText(const SessionItem& a, const SessionItem& b)
{
    return a.text.trimmed() == b.text.trimmed();
}

std::optional<QString> maybe(const QString& text, bool present)
{
    return present ? std::optional<QString>(text) : std::nullopt;
}

} // namespace

class TestEditSession : public QObject
{
    Q_OBJECT
private slots:
    void beforeSave_data()
    {
        QTest::addColumn<bool>("opened");     // the editor opened on a host copy (else: a new one)
        QTest::addColumn<QString>("openedText");
        QTest::addColumn<bool>("present");    // the host holds it now
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<HostCopy::Now>("expected");

        const QString a = QStringLiteral("The ferry leaves at dusk.");
        const QString b = QStringLiteral("The ferry leaves at dawn.");
        const QString c = QStringLiteral("The ferry is gone.");
        QTest::newRow("untouched elsewhere") << true << a << true << a << b << HostCopy::Now::unchanged;
        QTest::newRow("untouched, mine unchanged too") << true << a << true << a << a << HostCopy::Now::unchanged;
        QTest::newRow("changed elsewhere") << true << a << true << c << b << HostCopy::Now::changedElsewhere;
        QTest::newRow("the reader's own, answer lost") << true << a << true << b << b << HostCopy::Now::readersOwn;
        QTest::newRow("removed elsewhere") << true << a << false << QString() << b << HostCopy::Now::removed;
        QTest::newRow("new, nothing there yet") << false << QString() << false << QString() << b
                                                << HostCopy::Now::unchanged;
        QTest::newRow("new, the reader's own made already") << false << QString() << true << b << b
                                                            << HostCopy::Now::readersOwn;
        QTest::newRow("new, another made under its name") << false << QString() << true << c << b
                                                          << HostCopy::Now::changedElsewhere;
        QTest::newRow("blank ends are no change") << true << a << true << a + QStringLiteral("\n") << b
                                                  << HostCopy::Now::unchanged;
    }
    // Before a save: the host's copy, read fresh, decides it, so no save
    // goes over a text the reader did not see and none is sent twice.
    void beforeSave()
    {
        QFETCH(bool, opened);
        QFETCH(QString, openedText);
        QFETCH(bool, present);
        QFETCH(QString, now);
        QFETCH(QString, mine);
        QFETCH(HostCopy::Now, expected);
        EditSession<QString> session(QStringLiteral("v1"), maybe(openedText, opened), HostCopy::sameTrimmed);
        QCOMPARE(session.beforeSave(maybe(now, present), mine), expected);
    }

    // Once the reader has seen the other text, the next save may replace it;
    // until then it may not.
    void aSeenCopyMaySaveOver()
    {
        EditSession<QString> session(QStringLiteral("v1"), QStringLiteral("dusk"));
        QCOMPARE(session.beforeSave(QStringLiteral("noon"), QStringLiteral("dawn")), HostCopy::Now::changedElsewhere);
        session.seen(QStringLiteral("noon"));
        QCOMPARE(session.beforeSave(QStringLiteral("noon"), QStringLiteral("dawn")), HostCopy::Now::unchanged);
        QVERIFY(session.isChanged(QStringLiteral("dawn")));
        QVERIFY(!session.isChanged(QStringLiteral("noon")));
        QCOMPARE(session.opened(), std::optional<QString>(QStringLiteral("noon")));
        QVERIFY(!session.isNew());
    }

    void afterASaveThatWent_data()
    {
        QTest::addColumn<bool>("opened"); // the editor opened on a host copy (else: a new one)
        QTest::addColumn<QString>("now"); // the host's copy at the next save
        QTest::addColumn<QString>("mine");
        QTest::addColumn<HostCopy::Now>("expected");
        QTest::newRow("it landed: the next text saves over it") << true << "dawn" << "noon" << HostCopy::Now::unchanged;
        QTest::newRow("it landed, nothing typed since") << true << "dawn" << "dawn" << HostCopy::Now::readersOwn;
        QTest::newRow("another's since: shown") << true << "rain" << "noon" << HostCopy::Now::changedElsewhere;
        QTest::newRow("it never landed: as opened") << true << "dusk" << "noon" << HostCopy::Now::unchanged;
        QTest::newRow("made new, it landed: saved over") << false << "dawn" << "noon" << HostCopy::Now::unchanged;
        QTest::newRow("made new, answer lost") << false << "dawn" << "dawn" << HostCopy::Now::readersOwn;
    }
    // A save the session let go (here "dawn", over "dusk" or as a new text)
    // is what the next one replaces once the host holds it, whether or not
    // the editor heard the answer: the reader's own text is never "changed
    // elsewhere", and the second save of a text is not held back.
    void afterASaveThatWent()
    {
        QFETCH(bool, opened);
        QFETCH(QString, now);
        QFETCH(QString, mine);
        QFETCH(HostCopy::Now, expected);
        EditSession<QString> session(QStringLiteral("v1"), maybe(QStringLiteral("dusk"), opened), HostCopy::sameTrimmed);
        QCOMPARE(session.beforeSave(maybe(QStringLiteral("dusk"), opened), QStringLiteral("dawn")),
                 HostCopy::Now::unchanged);
        QCOMPARE(session.beforeSave(now, mine), expected);
        // And once more, after a save the host answered.
        session.saved(QStringLiteral("noon"));
        QCOMPARE(session.beforeSave(QStringLiteral("noon"), QStringLiteral("hail")), HostCopy::Now::unchanged);
        QVERIFY(!session.isChanged(QStringLiteral("noon ")));
    }

    void tookSent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("took");
        QTest::newRow("identical: the reader's own save") << true << QStringLiteral("dawn") << true;
        QTest::newRow("identical but for blank ends") << true << QStringLiteral(" dawn\n") << true;
        QTest::newRow("another text: not taken") << true << QStringLiteral("dusk") << false;
        QTest::newRow("not there: not taken") << false << QString() << false;
    }
    // After a cut-off answer, a fresh read identical to what was sent is the
    // reader's save: no second one goes.
    void tookSent()
    {
        QFETCH(bool, present);
        QFETCH(QString, now);
        QFETCH(bool, took);
        EditSession<QString> session(QStringLiteral("v1"), std::nullopt, HostCopy::sameTrimmed);
        QCOMPARE(session.tookSent(maybe(now, present), QStringLiteral("dawn")), took);
        // Taken, it is what the next save replaces.
        QCOMPARE(session.isNew(), !took);
    }

    // Records compare as the editor says: a field it leaves out is no change.
    void comparesAsTheEditorSays()
    {
        const SessionItem opened{QStringLiteral("Ferry"), QStringLiteral("Dusk")};
        EditSession<SessionItem> session(QStringLiteral("k1"), opened, sameText);
        const SessionItem retitled{QStringLiteral("Boat"), QStringLiteral("Dusk ")};
        const SessionItem mine{QStringLiteral("Ferry"), QStringLiteral("Dawn")};
        QVERIFY(!session.isChanged(retitled));
        QCOMPARE(session.beforeSave(retitled, mine), HostCopy::Now::unchanged);
        QCOMPARE(session.beforeSave(mine, mine), HostCopy::Now::readersOwn);
    }

    // The recovery copy is named by identity: two items never share one,
    // whatever their places in a list.
    void theCopyIsNamedByIdentity()
    {
        const EditSession<QString> first(QStringLiteral("k_1"), QString());
        const EditSession<QString> second(QStringLiteral("k_2"), QString());
        QCOMPARE(first.copyKey(QStringLiteral("keepsake")), QStringLiteral("keepsake:k_1"));
        QVERIFY(first.copyKey(QStringLiteral("keepsake")) != second.copyKey(QStringLiteral("keepsake")));
        QCOMPARE(first.identity(), QStringLiteral("k_1"));
    }

    void recover_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("hasOpened");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<bool>("changedSince");
        QTest::newRow("typed in, host unchanged") << "dawn" << true << "dusk" << "dusk" << true << false;
        QTest::newRow("typed in, host changed since") << "dawn" << true << "dusk" << "noon" << true << true;
        QTest::newRow("never typed in gives way") << "dusk" << true << "dusk" << "noon" << false << false;
        QTest::newRow("already the host's") << "dawn" << true << "dusk" << "dawn" << false << false;
        QTest::newRow("an old copy with no opened text") << "dawn" << false << "" << "noon" << true << false;
    }
    // A recovery copy after a restart: taken when typed in, with the host's
    // text beside it when that changed since.
    void recover()
    {
        QFETCH(QString, copy);
        QFETCH(bool, hasOpened);
        QFETCH(QString, opened);
        QFETCH(QString, now);
        QFETCH(bool, takes);
        QFETCH(bool, changedSince);
        const HostCopy::Recovery got = HostCopy::recover(copy, maybe(opened, hasOpened), now);
        QCOMPARE(got.takesCopy, takes);
        QCOMPARE(got.changedSince, changedSince);
    }
};

QTEST_GUILESS_MAIN(TestEditSession)
#include "tst_editsession.moc"
