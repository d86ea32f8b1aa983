/*
 * Checks that the studio's factory functions take names, labels and spoken words from the host's
 * draft enums. The theme is set once before the tests, since the controls are built and styled
 * against it. Each control is made without a parent, so the test owns it through a unique_ptr.
 */
#include "studio/studiofields.h"

#include "fonts.h"
#include "theme.h"

#include <QSlider>
#include <QTest>

#include <memory>

// The studio's controls made from the draft's field and control names.
class TestStudioFields : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::instance().setPreferredDark(true);
        Theme::instance().setPalette(AccentPalette::ember());
    }

    void fieldTakesItsLabelAndIdentifiersFromTheDraftField()
    {
        // The label passed in is deliberately wrong: the sparkle button must still read "Write
        // Name" and the entry must be "create.protagonist.name", so the DraftField wins over the
        // caller's spec.
        std::unique_ptr<StudioField> field(makeStudioField(HostAPI::DraftField::protagonistName,
                                                           {.rawValue = QStringLiteral("ignored"),
                                                            .label = QStringLiteral("ignored"),
                                                            .face = Fonts::ui(14)}));
        QCOMPARE(field->entry()->objectName(), QStringLiteral("create.protagonist.name"));
        QVERIFY(field->findChild<QWidget*>(QStringLiteral("create.protagonist.name.label")));
        QCOMPARE(field->lockToggle()->objectName(), QStringLiteral("create.protagonist.name.lock"));
        QCOMPARE(field->sparkleButton()->objectName(), QStringLiteral("create.protagonist.name.write"));
        QCOMPARE(field->sparkleButton()->accessibleName(), QStringLiteral("Write Name"));
        QCOMPARE(field->sparkleButton()->toolTip(), QStringLiteral("Write Name"));
        QVERIFY(!field->isPromptShown()); // an empty prompt shows nothing
    }

    void everyDraftControlHasItsPoleWords()
    {
        // Walking the whole enum makes a newly added control without pole words fail here.
        for (HostAPI::DraftControl control : wire::allCases<HostAPI::DraftControl>()) {
            const auto words = tonePoles(control);
            QVERIFY(!words.first.isEmpty() && !words.second.isEmpty());
            std::unique_ptr<BipolarSlider> slider(makeToneSlider(control, 0));
            QCOMPARE(slider->slider()->accessibleName(), words.first + " to " + words.second);
        }
        // One pair is pinned literally, because the loop compares tonePoles() with itself.
        QCOMPARE(tonePoles(HostAPI::DraftControl::groundedFantasy),
                 std::make_pair(QStringLiteral("Grounded"), QStringLiteral("Fantastic")));
    }
};

QTEST_MAIN(TestStudioFields)
#include "tst_studiofields.moc"
