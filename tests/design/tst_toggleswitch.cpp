// The switch that only asks, and the disclosure's open/closed signal that lets
// a caller make its content only while the section is open.

#include "contrast.h"
#include "disclosure.h"
#include "theme.h"
#include "toggleswitch.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs the private slots in declared order and calls a slot ending in _data first, to fill
// the rows of the slot it is named after. The widgets are local to each test, while the theme
// preference lives in a shared instance.
class TestToggleSwitch : public QObject {
    Q_OBJECT

private slots:
    // An off switch shows its track, not a lone knob: the track's edge stands
    // 3:1 from every ground it lies on, and the knob 3:1 from the track.
    void anOffTrackKeepsItsShape_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void anOffTrackKeepsItsShape()
    {
        QFETCH(bool, dark);
        const std::optional<bool> was = Theme::instance().preferredDark();
        Theme::instance().setPreferredDark(dark);
        ToggleSwitch toggle;
        for (bool on : {false, true}) {
            toggle.setOn(on);
            const ToggleSwitch::Look look = toggle.look();
            for (const AdaptiveColor& ground : {Ink::page, Ink::surface, Ink::raised, Ink::sunken}) {
                const QColor under = ground.resolve(dark);
                // Here the track is itself a ground, the one under the knob, so it is flattened
                // onto the ground beneath it first; a translucent track would look different on
                // each of the four. The edge needs no such step, since the ratio lays a
                // translucent foreground over its ground itself.
                const QColor track = Contrast::over(look.track, under);
                // The edge is held to the limit only while the switch is off; the knob is measured
                // against its track in both states.
                if (!on)
                    QVERIFY2(Contrast::ratio(look.edge, under) >= Contrast::nonText,
                             qPrintable(QString::number(Contrast::ratio(look.edge, under))));
                QVERIFY2(Contrast::ratio(look.knob, track) >= Contrast::nonText,
                         qPrintable(QString::number(Contrast::ratio(look.knob, track))));
            }
        }
        Theme::instance().setPreferredDark(was);
    }

    void aClickAsksAndTheOwnerDecides()
    {
        ToggleSwitch toggle;
        toggle.show();
        QSignalSpy asked(&toggle, &ToggleSwitch::toggleRequested);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toBool(), true);
        QVERIFY(!toggle.isOn() && !toggle.isChecked()); // nothing changes until the owner says so
        // A second click asks for true again because the first left the switch off. Had the click
        // flipped the state by itself, this request would carry false.
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.at(1).at(0).toBool(), true);
        toggle.setOn(true);
        QVERIFY(toggle.isOn() && toggle.isChecked());
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.at(2).at(0).toBool(), false);
        toggle.setEnabled(false);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        // Still three: the disabled switch sent nothing, and neither did setOn(true), whose signal
        // would have made a fourth entry.
        QCOMPARE(asked.size(), 3);
    }

    void disclosureSignalsEachRealChange()
    {
        Disclosure section(QStringLiteral("Candidates"), QStringLiteral("2"), false, new QLabel(QStringLiteral("x")));
        section.show();
        QSignalSpy changed(&section, &Disclosure::openChanged);
        section.header()->click();
        section.header()->click();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        section.setStartsOpen(false); // already closed: no change
        QCOMPARE(changed.size(), 2);
        // This one starts open, so setStartsOpen(false) really closes it and must signal once,
        // without any click.
        Disclosure open(QStringLiteral("Prompt"), std::nullopt, true, new QLabel(QStringLiteral("y")));
        QSignalSpy quiet(&open, &Disclosure::openChanged);
        open.setStartsOpen(false);
        QCOMPARE(quiet.size(), 1);
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggleswitch.moc"
