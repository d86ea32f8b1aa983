/*
 * Drives a real RootView over a seeded demo host with mouse clicks, then checks the store as well
 * as the widgets. The one test is a chain of waits: the probe, the button, the sheet, its catalog
 * and the preview pane must each be ready before the step that uses them.
 */
#include "appearance.h"
#include "appscreens.h"
#include "demo.h"
#include "jsonsettings.h"
#include "paths/pathpreviewpage.h"
#include "paths/pathtreemodel.h"
#include "paths/pathtreeview.h"
#include "paths/storypathspage.h"
#include "pendingtask.h"
#include "rootview.h"
#include "storeharness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

// The library's Paths button opens the paths map of the demo host, and
// opening a path closes the sheet and opens that story.

using testsupport::Pending;
using testsupport::StoreHarness;

class TestPathsSheet : public QObject
{
    Q_OBJECT

private slots:
    void theLibraryOpensTheDemoMap()
    {
        StoreHarness h;
        storyhost::seedDemo(h.host());
        QTemporaryDir dir;
        // Settings live in a temporary folder declared before them, so they are destroyed before
        // the folder is removed.
        QSettings settings(dir.filePath("s.json"), JsonSettings::format());
        Appearance appearance(settings);
        RootView root(h.store(), RootView::Args{.screens = appScreens(appearance)});
        root.resize(1300, 900);
        root.show();
        Pending<bool> probe(h.store().probe({.announced = true, .catchUp = true}));
        QVERIFY(probe.waitUntilDone());

        auto* button = root.findChild<QAbstractButton*>("library.paths");
        QTRY_VERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QDialog* sheet = nullptr;
        // The lookup sits inside the macro because it is evaluated again on each try, until the
        // sheet exists and shows.
        QTRY_VERIFY((sheet = root.findChild<QDialog*>("sheet.paths")) && sheet->isVisible());
        auto* page = sheet->findChild<StoryPathsPage*>();
        QVERIFY(page);
        QTRY_VERIFY(page->state().catalog.has_value());
        QVERIFY(page->state().catalog->families.size() >= 4);
        QVERIFY(sheet->findChild<QComboBox*>("paths.family")->isVisible());

        // Open a fork from the wide pane: the sheet closes and the story opens.
        auto* picker = sheet->findChild<QComboBox*>("paths.family");
        const int lantern = picker->findData(QStringLiteral("demo-lantern"));
        QVERIFY(lantern >= 0);
        // Qt emits activated only for a user's choice, not for an index set from code, so the test
        // emits it with the row found.
        emit picker->activated(lantern);
        PathTreeView* tree = page->tree();
        // The click goes to the viewport at the centre of the card's rectangle, since a card is
        // reached by position here, not as a widget.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->cardRect("demo-lantern-tower").center());
        QTRY_VERIFY(page->previewPane() &&
                    page->previewPane()->node().id == QStringLiteral("demo-lantern-tower"));
        auto* open = page->previewPane()->findChild<QAbstractButton*>("paths.open");
        QTRY_VERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(!h.store().showsPaths());
        QTRY_VERIFY(h.store().story() &&
                    h.store().story()->id == QStringLiteral("demo-lantern-tower"));
    }
};

QTEST_MAIN(TestPathsSheet)
#include "tst_pathssheet.moc"
