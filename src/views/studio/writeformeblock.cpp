/*
 * Builds the panel that asks the host to fill the draft and edits what steers it. Data runs in a
 * ring: a slider or chip writes to the draft, the draft's change signal calls refresh, and refresh
 * sets the widgets from the draft and the store. A change of world themes goes to rebuildFlavours
 * instead, because it changes which chips exist, not just which are lit.
 */
#include "studio/writeformeblock.h"
#include "choicegroup.h"

#include "accentpalette.h"
#include "bipolarslider.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "common/plainbutton.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/studiofields.h"
#include "theme.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

using Domain::RomanceWeight;
using HostAPI::DraftControl;

namespace {
// Sets both the order of the romance chips and their meaning: the constructor fills m_romanceChips
// by walking this array, and refresh takes chip i to stand for romanceWeights[i].
const RomanceWeight romanceWeights[] = {RomanceWeight::none, RomanceWeight::background, RomanceWeight::important,
                                        RomanceWeight::central};

// With no default case the compiler can warn when a new weight lacks a title; a value outside the
// four falls through to an empty string.
QString romanceTitle(RomanceWeight weight)
{
    switch (weight) {
    case RomanceWeight::none: return QObject::tr("None");
    case RomanceWeight::background: return QObject::tr("Background");
    case RomanceWeight::important: return QObject::tr("Important");
    case RomanceWeight::central: return QObject::tr("Central");
    }
    return {};
}

// Puts a muted heading over `body`. Adding the body to the column makes `box` its parent,
// whichever parent it was created with, so it hides and dies with its heading.
QWidget* group(const QString& title, QWidget* body, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(new SectionLabel(title, Ink::muted, box));
    column->addWidget(body);
    return box;
}
} // namespace

const QStringList& WriteForMeBlock::flavours()
{
    // The same string is the chip's title, the end of its object name and the value stored in the
    // draft's genres. Rewording one would leave a draft that holds the old word with no chip to
    // light.
    static const QStringList list{
        QStringLiteral("Fantasy"),  QStringLiteral("Science fiction"), QStringLiteral("Horror"),
        QStringLiteral("Mystery"),  QStringLiteral("Thriller"),        QStringLiteral("Romance"),
        QStringLiteral("Historical"), QStringLiteral("Western"),       QStringLiteral("Noir"),
        QStringLiteral("Literary"), QStringLiteral("Folklore"),        QStringLiteral("Gothic"),
        QStringLiteral("Post-apocalyptic"), QStringLiteral("Slice of life")};
    return list;
}

// Collects world and setting labels in lower case, then keeps the flavours that match none of
// them, in their fixed order. Whole labels are compared: a world "FANTASY" with a setting "Noir"
// leaves 12 of the 14, while "Dark fantasy" removes nothing. With no worlds, all 14 are offered.
QStringList WriteForMeBlock::extraFlavours(const QList<HostAPI::WorldTheme>& worlds)
{
    QSet<QString> taken;
    for (const HostAPI::WorldTheme& theme : worlds) {
        taken.insert(theme.label.toLower());
        for (const HostAPI::WorldSetting& setting : theme.settings)
            taken.insert(setting.label.toLower());
    }
    QStringList offered;
    for (const QString& flavour : flavours()) {
        if (!taken.contains(flavour.toLower()))
            offered.append(flavour);
    }
    return offered;
}

QString WriteForMeBlock::heldSummary(qsizetype count)
{
    return count == 1 ? tr("1 held") : QString::number(count) + tr(" held");
}

WriteForMeBlock::WriteForMeBlock(StudioContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("create.writeForMe"));
    StoryDraft* draft = m_context.draft;
    auto* panel = new Panel(14, Ink::surface, nullptr, this);
    QVBoxLayout* inner = panel->contentLayout();
    inner->setSpacing(Spacing::row);

    m_write = EmberButton::primary(tr("Write it for me"), panel);
    m_write->setObjectName(QStringLiteral("studio.writeDraft"));
    m_write->setLeadingSymbol(QStringLiteral("sparkles"));
    m_write->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner->addWidget(m_write);
    inner->addWidget(wrapped(new InkLabel(tr("Fills in the blank fields. Anything you've written is kept."),
                                          Fonts::ui(TypeScale::note), Ink::muted, panel)));

    m_heldRow = new QWidget(panel);
    m_heldRow->setObjectName(QStringLiteral("create.held"));
    m_heldRow->setFixedHeight(22);
    auto* heldLayout = new QHBoxLayout(m_heldRow);
    heldLayout->setContentsMargins(0, 0, 0, 0);
    heldLayout->setSpacing(Spacing::item);
    m_pill = new StatusPill(QString(), Theme::instance().palette().base, false, m_heldRow);
    m_release = plainButton(tr("Release all"), Ink::muted,
                            Fonts::ui(TypeScale::caption, Fonts::Weight::medium), m_heldRow);
    m_release->setObjectName(QStringLiteral("create.releaseAll"));
    heldLayout->addWidget(m_pill);
    heldLayout->addWidget(m_release);
    heldLayout->addStretch(1);
    inner->addWidget(m_heldRow);

    // What steers every fill, folded away.
    auto* shape = new QWidget;
    auto* shapeColumn = new QVBoxLayout(shape);
    shapeColumn->setContentsMargins(0, 0, 0, 0);
    shapeColumn->setSpacing(Spacing::inset);

    auto* sliderBox = new QWidget(shape);
    auto* sliderColumn = new QVBoxLayout(sliderBox);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    sliderColumn->setSpacing(Spacing::hair);
    // Sliders are appended in the order of allCases, which refresh relies on to find the control
    // for an index. A control the draft has no value for starts at 0.
    for (DraftControl control : wire::allCases<DraftControl>()) {
        auto* slider = makeToneSlider(control, int(draft->controls().value(control, 0)), sliderBox);
        slider->setObjectName(QStringLiteral("create.control.") + wire::rawValue(control));
        sliderColumn->addWidget(slider);
        m_sliders.append(slider);
        // A slider saves nothing: the value reaches the copy with the next save.
        connect(slider, &BipolarSlider::valueChanged, this, [this, control](int value) {
            // The whole map goes back with one entry replaced, so the other controls keep their
            // values.
            auto controls = m_context.draft->controls();
            controls.insert(control, value);
            m_context.draft->setControls(controls);
        });
    }
    shapeColumn->addWidget(sliderBox);

    m_flavourBox = new QWidget(shape);
    m_flavourFlow = new WrapRow(6, 6, m_flavourBox);
    shapeColumn->addWidget(group(tr("Also includes"), m_flavourBox, shape));

    auto* romanceBox = new QWidget(shape);
    auto* romanceFlow = new WrapRow(6, 6, romanceBox);
    auto* romanceGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, romanceBox);
    for (RomanceWeight weight : romanceWeights) {
        auto* chip = new SelectChip({.title = romanceTitle(weight)}, romanceBox);
        chip->setObjectName(QStringLiteral("create.romance.") + wire::rawValue(weight));
        romanceFlow->addWidget(chip);
        romanceGroup->add(chip);
        m_romanceChips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, weight] {
            m_context.draft->setRomance(weight);
            m_context.changed();
        });
    }
    shapeColumn->addWidget(group(tr("Romance"), romanceBox, shape));

    auto* disclosure = new Disclosure(tr("Shape what gets written"), std::nullopt, false, shape, panel);
    disclosure->setObjectName(QStringLiteral("create.shape"));
    inner->addWidget(disclosure);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);

    // An empty field list asks for the whole draft; a single field is asked for by naming it, as
    // YouBlock does with the name.
    connect(m_write, &QAbstractButton::clicked, this, [this] { m_context.write({}); });
    connect(m_release, &QAbstractButton::clicked, this, [this] {
        m_context.draft->setLocked({});
        m_context.changed();
    });
    // The braces need pointers of a single type, so a signal with another signature can't join
    // this loop and needs its own connect.
    for (auto signal : {&StoryDraft::lockedChanged, &StoryDraft::controlsChanged, &StoryDraft::genresChanged,
                        &StoryDraft::romanceChanged})
        connect(draft, signal, this, &WriteForMeBlock::refresh);
    connect(m_context.store, &StoryStore::busyChanged, this, &WriteForMeBlock::refresh);
    connect(m_context.store, &StoryStore::draftingFieldsChanged, this, &WriteForMeBlock::refresh);
    connect(m_context.store, &StoryStore::connectionChanged, this, &WriteForMeBlock::refresh);
    connect(m_context.store, &StoryStore::worldThemesChanged, this, &WriteForMeBlock::rebuildFlavours);
    connect(&Theme::instance(), &Theme::changed, this, &WriteForMeBlock::refresh);
    // Has to stay last: it ends in refresh, which uses the write button, the held row and the
    // pill, and their pointers have no value until set above.
    rebuildFlavours();
}

void WriteForMeBlock::rebuildFlavours()
{
    // deleteLater leaves a chip alive until control returns to the event loop, so it is taken out
    // of the flow and hidden now; otherwise old and new chips would show side by side.
    for (SelectChip* chip : std::as_const(m_flavourChips)) {
        m_flavourFlow->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    // Emptied before the new chips go in, so refresh can't reach one that is about to be deleted.
    m_flavourChips.clear();
    for (const QString& flavour : extraFlavours(m_context.store->worldThemes())) {
        auto* chip = new SelectChip({.title = flavour}, m_flavourBox);
        chip->setObjectName(QStringLiteral("create.genre.") + flavour);
        // Lets refresh read the flavour from the chip itself, since this list changes with the
        // worlds and has no fixed index to go by.
        chip->setProperty("flavour", flavour);
        m_flavourFlow->addWidget(chip);
        // Several flavours may be on at once.
        ChoiceGroup::within(m_flavourBox, {.pick = ChoiceGroup::Pick::several})->add(chip);
        m_flavourChips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, flavour] {
            // Toggles one entry in a copy and leaves the rest, including genres without a chip
            // here: from "Noir", pressing Horror gives "Noir", "Horror", and pressing Noir then
            // leaves "Horror".
            QList<QString> genres = m_context.draft->genres();
            if (const qsizetype at = genres.indexOf(flavour); at >= 0)
                genres.removeAt(at);
            else
                genres.append(flavour);
            m_context.draft->setGenres(genres);
            m_context.changed();
        });
    }
    refresh();
}

// Works from the store and the draft alone and remembers nothing between calls, so signals may
// call it in any order and more than once.
void WriteForMeBlock::refresh()
{
    const StoryStore& store = *m_context.store;
    const StoryDraft& draft = *m_context.draft;
    // One fill of the whole draft at a time, and none while a single field
    // is being written: their answers would overlap.
    const bool drafting = store.isBusy(StoryStore::Busy::drafting) || !store.draftingFields().isEmpty();
    m_write->setText(drafting ? tr("Writing…") : tr("Write it for me"));
    // Without a ready connection the button is disabled but keeps its usual words, unless a fill
    // is under way.
    m_write->setEnabled(!drafting && store.connection().isReady());

    const qsizetype held = qsizetype(draft.locked().size());
    m_heldRow->setVisible(held > 0);
    m_pill->setText(heldSummary(held));

    for (int i = 0; i < m_sliders.size(); ++i) {
        const int value = int(draft.controls().value(wire::allCases<DraftControl>().at(i), 0));
        // A slider already at the value is left alone, so a change that began at that slider ends
        // here instead of passing through valueChanged to the draft again.
        if (m_sliders[i]->value() != value)
            m_sliders[i]->setValue(value);
    }
    for (SelectChip* chip : std::as_const(m_flavourChips))
        chip->setOn(draft.genres().contains(chip->property("flavour").toString()));
    for (int i = 0; i < m_romanceChips.size(); ++i)
        m_romanceChips[i]->setOn(draft.romance() == romanceWeights[i]);
}
