/*
 * Builds four design shots of a character's voice: the archetype picker with details open,
 * scrolled and without a match, and a page with two voice sections. The builders make characters
 * from archetype ids of the bundled library and add them to one shared list that outlives the
 * widgets. Motion is reduced while the shots are taken and the earlier preference is put back at
 * the end.
 */
#include "studio/voicesshots.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/characterdraft.h"
#include "gallery.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "motionpreference.h"
#include "scrollpane.h"
#include "studio/archetypepickerview.h"
#include "studio/archetyperow.h"
#include "studio/studioshotkit.h"
#include "studio/voicesection.h"
#include "surfacefill.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace VoicesShots {

namespace {

// The draft is held by shared pointer, so the list in render and the view it is given to work on
// the same character, and a later setVoice through the list reaches that character.
StoryDraft::Character character(const QString& name, const QList<QString>& archetypes)
{
    auto draft = std::make_shared<CharacterDraft>();
    draft->setName(name);
    draft->setArchetypeIDs(archetypes);
    return draft;
}

} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    Q_UNUSED(scratch);
    QStringList written;
    // Kept so that line-up of shots leaves the process-wide preference as it found it; an early
    // return added below would have to restore it too.
    const bool reduced = MotionPreference::reduceMotion();
    MotionPreference::setReduceMotion(true);
    BundledLibrary content;
    // Must come before archetypes() is read, since the ids below are taken from the loaded list.
    content.load();
    const QList<VoiceArchetype>& all = content.archetypes();
    // value() gives a default archetype when the index is out of range, so a shorter library
    // yields an empty id here and not a failed access. The names do not follow library order:
    // `second` is index 3 and `third` is index 1.
    const QString first = all.value(0).id;
    const QString second = all.value(3).id;
    const QString third = all.value(1).id;
    // Held for the life of the shots: the pickers and sections keep them.
    QList<StoryDraft::Character> characters;

    const QSize sheet(560, 560);
    written << Gallery::renderScreen(
        folder, QStringLiteral("voices-archetypes"),
        [&](bool) -> QWidget* {
            // Picks indexes 0 and 3 and then opens the details of index 1, so the open row is one
            // the character has not picked.
            characters.append(character(QStringLiteral("Mara"), {first, second}));
            auto* picker = new ArchetypePickerView(content, characters.last(), {});
            if (ArchetypeRow* row = picker->row(third))
                row->detailsButton()->click();
            return picker;
        },
        sheet);
    written << Gallery::renderScreen(
        folder, QStringLiteral("voices-archetypes-scrolled"),
        [&](bool) -> QWidget* {
            characters.append(character(QStringLiteral("Mara"), {third}));
            auto* picker = new ArchetypePickerView(content, characters.last(), {});
            // Laid out at its size first, so it can be scrolled.
            StudioShotKit::layOut(picker, QSize(460, 420));
            // Half of the maximum puts the view mid-list: a maximum of 600 gives 300. Without the
            // layout above, the range could still be 0 and the shot would show the top.
            QScrollBar* bar = picker->scroll()->verticalScrollBar();
            bar->setValue(bar->maximum() / 2);
            return picker;
        },
        QSize(460, 420));
    written << Gallery::renderScreen(
        folder, QStringLiteral("voices-archetypes-nomatch"),
        [&](bool) -> QWidget* {
            characters.append(character(QString(), {}));
            auto* picker = new ArchetypePickerView(content, characters.last(), {});
            picker->search()->setText(QStringLiteral("  sea shanty "));
            return picker;
        },
        QSize(460, 360));
    written << Gallery::renderScreen(
        folder, QStringLiteral("voices-section"),
        [&](bool) -> QWidget* {
            auto* page = new SurfaceFill;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(18, 18, 18, 18);
            column->setSpacing(28);
            // last() means the newest character, so each one is appended, given its voice and
            // passed to its section before the next append.
            characters.append(character(QStringLiteral("Mara"), {first, second}));
            Domain::VoiceProfile voice;
            voice.cadence = QStringLiteral("Short, clipped sentences");
            characters.last()->setVoice(voice);
            column->addWidget(new VoiceSection(content, characters.last(), {}, page));
            // The contrasting case: no name and no archetypes, but the same voice, and its talk
            // part is clicked through the header.
            characters.append(character(QString(), {}));
            characters.last()->setVoice(voice);
            auto* open = new VoiceSection(content, characters.last(), {}, page);
            open->talk()->header()->click();
            column->addWidget(open);
            column->addStretch(1);
            return page;
        },
        QSize(520, 640));
    // Puts back the value read before the first shot.
    MotionPreference::setReduceMotion(reduced);
    return written;
}

} // namespace VoicesShots
