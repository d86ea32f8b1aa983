// The story inspector as a reader uses it: the pane picker, the memory pane
// with notes and older records, the threads pane, the sheets and the
// removal of a companion, on the inspector's demo story.

#include "announcer.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "laterrequest.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "inspector/inspectorrows.h"
#include "inspector/storyinspectorview.h"
#include "inspector/memorysection.h"
#include "inspector/storymemoryview.h"
#include "inspector/storynoteseditor.h"
#include "inspectortesting.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"
#include "scrollpane.h"
#include "smallcontrols.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace inspectortesting;

namespace {

// isVisibleTo(root) asks whether a label would show if root itself were shown, so a hidden
// ancestor of root doesn't empty the list. The labels come in child order, which the comparisons
// below rely on.
QStringList shownLabels(QWidget* root)
{
    QStringList labels;
    for (SectionLabel* label : root->findChildren<SectionLabel*>())
        if (label->isVisibleTo(root))
            labels.append(label->shownText());
    return labels;
}

// Reads the picker's buttons in child order without looking at their visibility. A segment that is
// only hidden, or waits for deleteLater, would still be listed, so a dropped segment must have
// left the picker's children by the time setStory returns.
QStringList segments(StoryInspectorView& inspector)
{
    QStringList names;
    for (QAbstractButton* b :
         inspector.findChild<QWidget*>("inspector.pane")->findChildren<QAbstractButton*>())
        names.append(b->text());
    return names;
}

// The view is built on o's store. Members are destroyed in reverse order, so declaring o first
// keeps the store alive until the view is gone; don't swap the two.
struct Screen {
    inspectortesting::Opened o{QString(), true};
    std::unique_ptr<StoryInspectorView> view;
    Screen()
    {
        view =
            std::make_unique<StoryInspectorView>(o.store(), StoryInspectorView::Placement::column);
        // The store's story is dereferenced unchecked, so Opened must already hold a loaded story
        // once it is constructed.
        view->setStory(*o.store().story());
        view->resize(360, 800);
        view->show();
    }
};

} // namespace

// QtTest runs the private slots in declaration order, and a slot ending in _data fills the table
// for the slot it is named after. Each test builds its own Opened, directly or through Screen, so
// tests leave no story behind for one another and can be run singly.
class TestInspector : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The spoken pane names are compared word for word, and the comma
    // before "and" in "Memory, Cast, and Threads" belongs to US English, so the machine's own
    // locale must not decide.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void longTitlesKeepEveryButtonInsideThePane_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("a narrow column") << 320;
        QTest::newRow("a wide column") << 520;
    }

    void longTitlesKeepEveryButtonInsideThePane()
    {
        QFETCH(int, width);
        // A run of 300 letters offers word wrapping no place to break. A title that breaks only
        // between words would ask for its full width and push the buttons beside it out of the
        // pane.
        const QString letters(300, QLatin1Char('m'));
        const QString longWord(400, QLatin1Char('w'));
        inspectortesting::Opened o(QStringLiteral("Opening line\n## ") + letters + QStringLiteral("\nA body with ") + longWord +
                 QStringLiteral(" in it.\n# Places\nDock\n"));
        {
            // Notes with an unbroken word too.
            auto guard = o.h.host().lock();
            // This writes straight into the host's state, past the store. The guard covers the
            // write and ends with the block, before the refresh below turns to the host again.
            storyhost::findStory(o.h.host().state(), o.id)->at("seed")["direction"] = longWord.toStdString();
        }
        // The store still holds the story from before the direct write, so it has to fetch again
        // before the view is given its copy.
        finish(o.store().refreshStory());
        StoryInspectorView view(o.store(), StoryInspectorView::Placement::column);
        view.setStory(*o.store().story());
        view.resize(width, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        StoryMemoryView* memory = view.memoryView();
        // The memory arrives some time after setStory, and its section buttons depend on it. The
        // event pass that follows lets pending layout work finish, so the positions measured below
        // are the settled ones.
        QTRY_VERIFY(memory->memory().has_value());
        QApplication::processEvents();

        ScrollPane* column = view.column();
        // The pane is measured in the viewport's own coordinates, and each button is mapped into
        // the same ones, so the edges can be compared directly.
        const QRect pane = column->viewport()->rect();
        QStringList buttons{"memory.edit.all", "inspector.notes.edit"};
        // The ids come from splitting the same memory text the view holds, so the expected button
        // names follow the splitter's numbering instead of a fixed list.
        for (const MemorySection& section : MemorySection::sections(memory->memory()->memory))
            buttons.append(QStringLiteral("memory.edit.section.%1").arg(section.id));
        // Two fixed buttons and one for each of three sections: the opening line, the long heading
        // and "Places". A wrong split fails here, before the loop could pass over too few buttons.
        QCOMPARE(buttons.size(), 5);
        for (const QString& name : buttons) {
            auto* button = view.findChild<EmberButton*>(name);
            QVERIFY2(button, qPrintable(name));
            const QRect at(button->mapTo(column->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(at.left() >= pane.left() && at.right() <= pane.right(),
                     qPrintable(QStringLiteral("%1 at x %2 to %3 in a pane %4 wide")
                                    .arg(name).arg(at.left()).arg(at.right()).arg(pane.width())));
            // Never squeezed below what its title needs.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        }
        // The column never grew sideways, and the long title shows whole over several lines.
        QCOMPARE(column->widget()->width(), pane.width());
        // The section titles share one object name, so the long one is picked by its text. The
        // match needs the bare letters: wrapping done by inserting break characters into the text
        // would leave title null.
        QLabel* title = nullptr;
        for (QLabel* label : view.findChildren<QLabel*>(QStringLiteral("memory.section.title")))
            if (label->text() == letters)
                title = label;
        QVERIFY(title);
        QCOMPARE(title->accessibleName(), letters);
        // More than three line heights proves that the title wrapped instead of being cut to one
        // line.
        QVERIFY(title->height() > 3 * title->fontMetrics().height());
        // The point mapped here lies one past the title's last pixel, while QRect::right() is the
        // last pixel itself, hence the extra 1. In a viewport 300 wide, right() is 299 and a title
        // filling it ends at 300.
        QVERIFY(title->mapTo(column->viewport(), QPoint(title->width(), 0)).x() <= pane.right() + 1);
    }

    void theReadingScreenShowsTheInspector()
    {
        inspectortesting::Opened o{QString(), true};
        RecordingAnnouncer announcer;
        ReaderPowersHolder powers;
        // Declared after the story, the announcer and the powers, because the reader is a child of
        // this window and holds pointers to all three. The window is destroyed first and takes the
        // reader with it.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* reader = new ReaderView({.store = &o.store(),
                                       .storyID = QString::fromStdString(o.id),
                                       .powers = &powers,
                                       .announcer = &announcer,
                                       .parent = &window});
        layout->addWidget(reader);
        window.resize(1000, 700);
        window.show();
        // The inspector must exist before it is opened; it is only hidden until the toolbar button
        // is pressed.
        StoryInspectorView* inspector = reader->storyInspector();
        QVERIFY(inspector);
        QVERIFY(!inspector->isVisible());
        QCOMPARE(o.h.host().count("GET", memoryRoute),
                 0); // nothing is read while the panel is closed
        QTest::mouseClick(reader->toolbarButton(QStringLiteral("reader.inspector")),
                          Qt::LeftButton);
        QVERIFY(inspector->isVisible());
        QCOMPARE(segments(*inspector), (QStringList{"Memory", "Cast", "Threads"}));
        // Only the click above sets off the reading, so the memory has to be waited for.
        QTRY_VERIFY(inspector->memoryView()->memory().has_value());
        QCOMPARE(inspector->memoryView()->memory()->memory,
                 QString::fromStdString(storyhost::inspectorDemoMemory()));
        // A story the store adopts reaches the inspector.
        HostAPI::UpdateSettingsRequest notes;
        // The change goes through the store alone. The test never calls setStory here, so the
        // reading screen itself has to pass the adopted story on to the inspector.
        notes.storyNotes = QStringLiteral("Fresh notes.");
        QVERIFY(finish(o.store().apply(notes)));
        QCOMPARE(inspector->story().seed.direction, QStringLiteral("Fresh notes."));
    }

    // Follows one choice through a loss: the threads pane is chosen, the story loses its threads,
    // and the threads come back. The view must fall back to memory and stay there.
    void panesFollowTheThreads()
    {
        Screen s;
        auto* picker = s.view->findChild<QWidget*>("inspector.pane");
        QCOMPARE(segments(*s.view), (QStringList{"Memory", "Cast", "Threads"}));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Memory, Cast, and Threads"));
        QVERIFY(s.view->findChild<ScrollPane*>("inspector.column"));
        // Clear without a style sheet, which would restyle every row below it.
        QVERIFY(s.view->findChild<ScrollPane*>("inspector.column")->styleSheet().isEmpty());
        QTest::mouseClick(s.view->findChild<QAbstractButton*>("inspector.pane.threads"),
                          Qt::LeftButton);
        QCOMPARE(s.view->activePane(), Inspector::Pane::threads);
        QVERIFY(s.view->findChild<QWidget*>("inspector.threadsPane")->isVisibleTo(s.view.get()));

        // A copy, so the store keeps its threads and only the view sees the shortened story. The
        // threads are set aside to be put back unchanged later.
        Domain::Story without = *s.o.store().story();
        const auto threads = without.continuity.threads;
        without.continuity.threads.clear();
        s.view->setStory(without);
        // Both pane() here and activePane() after the threads return must say memory. Losing a
        // pane resets the choice instead of covering it for a while, so the reader isn't moved
        // when the pane reappears.
        QCOMPARE(s.view->pane(), Inspector::Pane::memory);
        QCOMPARE(segments(*s.view), (QStringList{"Memory", "Cast"}));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Memory and Cast"));
        without.continuity.threads = threads;
        s.view->setStory(without);
        QCOMPARE(segments(*s.view), (QStringList{"Memory", "Cast", "Threads"}));
        QCOMPARE(s.view->activePane(), Inspector::Pane::memory);
        // The segments change along with the story, so the checked mark has to be right again on
        // the picker as it now stands.
        QVERIFY(s.view->findChild<QAbstractButton*>("inspector.pane.memory")->isChecked());
    }

    // The pane picker is one radio group: Tab reaches it once, on the pane
    // shown; the arrows move between its segments without switching, and
    // Space switches. Each segment reads as a radio button.
    void thePanePickerIsOneTabStop()
    {
        Screen s;
        // QApplication::focusWidget() is null unless a window of the application is active, so
        // without this wait the focus comparisons below could not hold.
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        auto* memory = s.view->findChild<QAbstractButton*>("inspector.pane.memory");
        auto* cast = s.view->findChild<QAbstractButton*>("inspector.pane.cast");
        auto* threads = s.view->findChild<QAbstractButton*>("inspector.pane.threads");
        QVERIFY(memory && cast && threads);
        // Only the Tab bit of the policy is tested. The other segments must refuse Tab yet still
        // accept focus, since the arrow key below moves it onto one of them.
        QVERIFY(memory->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(cast->focusPolicy() & Qt::TabFocus));
        QVERIFY(!(threads->focusPolicy() & Qt::TabFocus));
        QCOMPARE(QAccessible::queryAccessibleInterface(cast)->role(), QAccessible::RadioButton);
        QVERIFY(QAccessible::queryAccessibleInterface(memory)->state().checked);
        memory->setFocus(Qt::TabFocusReason);
        // The right arrow moves the focus from memory to cast, while the active pane stays memory
        // until Space is pressed.
        QTest::keyClick(memory, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), cast);
        QCOMPARE(s.view->activePane(), Inspector::Pane::memory);
        QTest::keyClick(cast, Qt::Key_Space);
        QCOMPARE(s.view->activePane(), Inspector::Pane::cast);
        // Tab leaves the picker: the next stop lies outside it.
        QTest::keyClick(cast, Qt::Key_Tab);
        // By now cast is the pane shown. If another segment still took Tab, the focus would land
        // on a name such as "inspector.pane.threads" and the prefix check would fail.
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && !next->objectName().startsWith(QStringLiteral("inspector.pane.")));
    }

    void theMemoryPaneStacksNotesMemoryAndOlderRecords()
    {
        Screen s;
        QWidget* pane = s.view->findChild<QWidget*>("inspector.memoryPane");
        // Compared before the wait for the memory, so these headings must not depend on its
        // arrival. The first three are the stacked parts of the pane, and the rest are the groups
        // of older records in their order.
        QCOMPARE(shownLabels(pane),
                 (QStringList{"STORY NOTES", "STORY MEMORY", "OLDER RECORDS", "TIME", "FACTS",
                              "THE STORY SO FAR", "PLACES", "THINGS", "YOUR CORRECTIONS"}));
        QCOMPARE(s.view->findChild<EmberButton*>("inspector.notes.edit")->text(),
                 QStringLiteral("Edit"));
        QTRY_VERIFY(s.view->memoryView()->memory().has_value());
        // A fact no longer held is struck through; its marks drop repeats.
        auto* door = s.view->findChild<QWidget*>("memory.fact.fact_door");
        QVERIFY(door->findChild<QLabel*>("memory.fact.statement")->font().strikeOut());
        QCOMPARE(door->findChild<QLabel*>("memory.fact.provenance")->text(),
                 QStringLiteral("from passage 2"));
        QStringList marks;
        for (Tag* tag : s.view->findChild<QWidget*>("memory.fact.fact_keys")->findChildren<Tag*>())
            marks.append(tag->accessibleName());
        // The fact's kind leads, followed by its tags, with repeats left out; factMarks in the
        // rules makes this list.
        QCOMPARE(marks, (QStringList{"Rumour", "Harbour"}));
        // Two texts joined by a middle dot: the place's own detail, then its provenance, which
        // reads "set at the start" for a record without a source passage.
        QCOMPARE(s.view->findChild<QWidget*>("memory.place.location_archive")
                     ->findChild<QLabel*>("memory.record.footnote")
                     ->text(),
                 QStringLiteral("flooded at the lowest shelf \u00B7 set at the start"));
        // A correction without a note of its own is titled by the number of changes in its patch.
        QCOMPARE(s.view->findChild<QWidget*>("memory.correction.override_2")
                     ->findChild<QLabel*>("memory.correction.title")
                     ->text(),
                 QStringLiteral("1 change"));
        // The row is spoken as one sentence pair: the title, a full stop, then remaining time, due
        // time and status joined by dots.
        QCOMPARE(s.view->findChild<QWidget*>("memory.deadline.deadline_tide")->accessibleName(),
                 QStringLiteral("The spring tide. two days \u00B7 dawn \u00B7 pending."));
    }

    void blankNotesInviteWriting()
    {
        Screen s;
        Domain::Story blank = *s.o.store().story();
        // Spaces and a line feed only. The notes must count as blank without being empty, so a
        // plain isEmpty() test in the view would not do.
        blank.seed.direction = QStringLiteral(" \n ");
        // Both have to go, because a single correction is enough to keep the older records on show
        // even when the continuity is empty.
        blank.continuity = {};
        blank.continuityOverrides.clear();
        s.view->setStory(blank);
        QCOMPARE(s.view->findChild<EmberButton*>("inspector.notes.edit")->text(),
                 QStringLiteral("Write them"));
        QVERIFY(s.view->findChild<EmptyState*>("notes.empty")->isVisibleTo(s.view.get()));
        QCOMPARE(s.view->findChild<EmptyState*>("notes.empty")->title(), QStringLiteral("No notes yet."));
        // The history part stays in the widget tree and is merely hidden. The lookup is
        // dereferenced at once, so removing the widget would crash this test.
        QVERIFY(!s.view->findChild<QWidget*>("inspector.history")->isVisibleTo(s.view.get()));
    }

    void aSettingsChangeInFlightHoldsTheNotes()
    {
        Screen s;
        s.view->setEditingNotes(true);
        // The same sheet is checked before, during and after the change, so it has to update in
        // place while it is open.
        StoryNotesEditorView* notes = s.view->notesSheet();
        // The hold must be in place before the change is sent, or the answer could come back
        // before the busy state is looked at.
        auto held = s.o.h.host().hold("PATCH", inspectortesting::settingsRoute);
        HostAPI::UpdateSettingsRequest change;
        // This setting has nothing to do with the notes. Any settings change in flight must hold
        // the notes' buttons, because they save through the same settings request.
        change.mature = true;
        testsupport::Pending<bool> applying(s.o.store().apply(change));
        QVERIFY(s.o.store().isBusy(StoryStore::Busy::settings));
        QVERIFY(!s.view->findChild<EmberButton*>("inspector.notes.edit")->isEnabled());
        QCOMPARE(notes->saveButton()->text(), QStringLiteral("Saving"));
        QVERIFY(!notes->saveButton()->isEnabled());
        held->release();
        QVERIFY(applying.waitUntilDone());
        QVERIFY(s.view->findChild<EmberButton*>("inspector.notes.edit")->isEnabled());
        QCOMPARE(notes->saveButton()->text(), QStringLiteral("Save"));
    }

    void threadsShowGroupedAndLiterally()
    {
        Screen s;
        s.view->setPane(Inspector::Pane::threads);
        QWidget* pane = s.view->findChild<QWidget*>("inspector.threadsPane");
        QCOMPARE(shownLabels(pane), (QStringList{"OPEN", "CLOSED"}));
        QStringList order;
        // The rows are direct children of the pane, and child order stands for the order on
        // screen. The pattern asks for "thread.thread_", which keeps out names such as
        // "thread.title".
        for (QWidget* w : pane->findChildren<QWidget*>(QRegularExpression("^thread\\.thread_"),
                                                       Qt::FindDirectChildrenOnly))
            order.append(w->objectName());
        QCOMPARE(order, (QStringList{"thread.thread_key", "thread.thread_ledger",
                                     "thread.thread_ferry", "thread.thread_storm"}));
        auto* storm =
            pane->findChild<QWidget*>("thread.thread_storm")->findChild<QLabel*>("thread.title");
        // The title holds markup characters on purpose. QLabel's automatic format would turn the
        // tags into bold text, so the plain format is checked as well as the string.
        QCOMPARE(storm->text(), QStringLiteral("<b>The storm</b> & the tide"));
        QCOMPARE(storm->textFormat(), Qt::PlainText);
        auto* ledger = pane->findChild<QWidget*>("thread.thread_ledger");
        QCOMPARE(ledger->findChild<UrgencyPips*>()->accessibleName(),
                 QStringLiteral("Urgency 5 of 5"));
        // A thread without a description gets no label at all, not an empty one.
        QVERIFY(!ledger->findChild<QWidget*>("thread.description"));
        auto* ferry = pane->findChild<QWidget*>("thread.thread_ferry");
        QCOMPARE(ferry->findChild<UrgencyPips*>()->filled(), 0);
        QVERIFY(
            ferry->findChild<QWidget*>("thread.description")); // a single space is a description
        // Unlike the description, the provenance label is kept when there is nothing to say, and
        // its text is empty.
        QCOMPARE(ferry->findChild<QLabel*>("thread.provenance")->text(), QString());
    }

    void removalSendsExactlyTheChange_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::newRow("Mara") << 0 << "Remove Mara from the cast?";
        // Position 7 names no companion, so the title falls back to general words. Confirming must
        // still send index 7 as it stands; the view doesn't correct the position.
        QTest::newRow("outside the list") << 7 << "Remove this companion from the cast?";
    }
    void removalSendsExactlyTheChange()
    {
        QFETCH(int, position);
        QFETCH(QString, title);
        Screen s;
        // Taken before the click, because the request must carry the revision the reader was
        // looking at, and an answered change may bring a newer one.
        const qint64 revision = s.o.store().story()->revision;
        s.view->setRemovingCompanion(position);
        QMessageBox* box = s.view->removalBox();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), QStringLiteral("Earlier passages won't change."));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // The pointer clears itself if the box is deleted, so the check after the click accepts a
        // deleted box as well as a hidden one and never touches freed memory.
        QPointer<QMessageBox> shown(box);
        box->findChild<QPushButton*>("cast.remove.confirm")->click();
        // The box is closed and the field cleared before the change is on its way.
        QVERIFY(!s.view->removingCompanion());
        QVERIFY(!s.view->removalBox());
        QVERIFY(!shown || !shown->isVisible());
        QTRY_COMPARE(s.o.h.host().count("PATCH", castRoute), 1);
        const auto request = s.o.h.host().requests("PATCH", castRoute).back();
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        // Whole objects are compared, so a missing key fails and so does an extra one.
        QVERIFY2(body == (QJsonObject{{"expectedRevision", revision},
                                      {"target", "companion"},
                                      {"index", position},
                                      {"remove", true}}),
                 request.body.c_str());
        // Waits for the answer, so the screen isn't taken down with the change still in flight.
        QTRY_VERIFY(!s.o.store().isBusy(StoryStore::Busy::cast));
    }

    void keepAndEscapeSendNothing()
    {
        Screen s;
        s.view->setRemovingCompanion(1);
        s.view->removalBox()->findChild<QPushButton*>("cast.remove.keep")->click();
        QVERIFY(!s.view->removingCompanion());
        s.view->setRemovingCompanion(1);
        QTest::keyClick(s.view->removalBox(), Qt::Key_Escape);
        QVERIFY(!s.view->removingCompanion());
        // A count of zero straight after closing would prove little, since a wrongly sent change
        // might still be on its way. A later request is seen answered first.
        QVERIFY(testsupport::laterRequestAnswered(s.o.store()));
        QCOMPARE(s.o.h.host().count("PATCH", castRoute), 0);
    }

    void sheetsFollowTheirFields()
    {
        Screen s;
        QTest::mouseClick(s.view->findChild<EmberButton*>("inspector.notes.edit"), Qt::LeftButton);
        QVERIFY(s.view->editingNotes());
        StoryNotesEditorView* notes = s.view->notesSheet();
        QCOMPARE(notes->notes(), s.o.store().story()->seed.direction);
        QTest::mouseClick(notes->doneButton(), Qt::LeftButton);
        QVERIFY(!s.view->editingNotes());

        const CastEditing mara{.target = CastEditing::Companion{0},
                               .dossier = s.o.store().story()->seed.companions[0]};
        s.view->setCastEditing(mara);
        QPointer<QDialog> first = s.view->castSheet();
        QVERIFY(first);
        // A second editing value with the same target must not rebuild the sheet, or a reader's
        // half-typed text would be lost whenever the field is set again.
        s.view->setCastEditing(mara);
        QCOMPARE(s.view->castSheet(), first.data()); // the same member keeps its sheet
        s.view->setCastEditing(CastEditing{.target = CastEditing::Protagonist{}, .dossier = {}});
        // If the old sheet is already deleted, first is null and this checks that a new sheet
        // exists; otherwise it checks that the two differ.
        QVERIFY(s.view->castSheet() != first.data());
        QCOMPARE(s.view->castEditing()->id(), QStringLiteral("protagonist"));
        // Here control runs the other way: closing the sheet itself must clear the field that
        // opened it.
        s.view->castSheet()->reject();
        QVERIFY(!s.view->castEditing());

        s.view->setVisualBibleFor(s.o.store().story()->continuity.characters[1]);
        QVERIFY(s.view->visualBibleSheet());
        s.view->visualBibleSheet()->findChild<QAbstractButton*>("sheet.visualBible.done")->click();
        QVERIFY(!s.view->visualBibleFor());
    }

    void aNewStoryKeepsTheMemoryViewAndAnOpenSheet()
    {
        Screen s;
        // The memory must have arrived before the new story is set, or the last checks could not
        // tell a kept memory from one that was never read.
        QTRY_VERIFY(s.view->memoryView()->memory().has_value());
        StoryMemoryView* memory = s.view->memoryView();
        s.view->setEditingNotes(true);
        StoryNotesEditorView* notes = s.view->notesSheet();
        Domain::Story newer = *s.o.store().story();
        newer.revision += 1;
        newer.seed.direction = QStringLiteral("Other notes");
        s.view->setStory(newer);
        QCOMPARE(s.view->memoryView(), memory);
        QCOMPARE(s.view->notesSheet(), notes);
        // Checked without a wait, so the memory must be kept across setStory, not dropped and read
        // again.
        QVERIFY(memory->memory().has_value());
        QVERIFY(s.view->findChild<QWidget*>("notes.text"));
    }
};

QTEST_MAIN(TestInspector)
#include "tst_inspector.moc"
