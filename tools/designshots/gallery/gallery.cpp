/*
 * Draws samples of the interface kit to PNG files, in a dark and a light version, without putting
 * any window on the screen. Builder functions put controls in chosen states onto a Sheet, and
 * renderAll() passes the result to save(), which lays it out, grabs it and writes the file. The
 * menu, tooltip and dialog are windows of their own, so they have separate save functions. Colours
 * are resolved from the shared Theme while controls are built and painted, so a scheme has to be
 * set before its widgets are made. Both entry points change that shared theme and put the earlier
 * palette and scheme back before they return.
 */
#include "gallery.h"

#include "bipolarslider.h"
#include "choicegroup.h"
#include "compositing.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fieldbox.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "kit.h"
#include "markedtext.h"
#include "notice.h"
#include "picker.h"
#include "sheetbar.h"
#include "tint.h"
#include "focusring.h"
#include "dialogdress.h"
#include "prose.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "settingrow.h"
#include "toggleswitch.h"
#include "smallcontrols.h"
#include "studiofield.h"
#include "symbols.h"
#include "theme.h"
#include "tokeneditor.h"
#include "pagebackground.h"
#include "wraprow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A sheet of controls on the surface colour, with a caption over each state.
class Sheet : public QWidget {
public:
    Sheet()
    {
        // The sheet must really be shown for its layout to run, and this attribute lets show() do
        // that without a window appearing.
        setAttribute(Qt::WA_DontShowOnScreen);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(20, 20, 20, 20);
        m_column->setSpacing(10);
        // With the 20 pixel margins on both sides, 520 of the 560 pixels are left for the
        // controls.
        setFixedWidth(560);
    }
    // Puts the caption and then the control at the bottom of the column. The control becomes a
    // child of the sheet, so callers hand over a new widget and never delete it. With stretch it
    // gets the full column width; without, it keeps its own width at the left edge.
    void add(const QString& caption, QWidget* control, bool stretch = false)
    {
        auto* label = new QLabel(caption, this);
        // QLabel guesses the format by default, so plain text is set to keep a caption from being
        // read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(Fonts::mono(10));
        QPalette p = label->palette();
        // The colour is resolved once, here, and stays fixed in the label's palette. A sheet built
        // under one scheme would keep its old caption colours under the other, which is why
        // renderAll() builds new sheets for each.
        p.setColor(QPalette::WindowText, Ink::faint.resolve());
        label->setPalette(p);
        m_column->addWidget(label);
        control->setParent(this);
        if (stretch)
            m_column->addWidget(control);
        else
            m_column->addWidget(control, 0, Qt::AlignLeft);
    }
    // Packs several controls side by side in a bare widget and adds that widget as if it were one
    // control, so a row has a single caption for everything in it.
    void addRow(const QString& caption, const QList<QWidget*>& controls)
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        for (QWidget* c : controls)
            layout->addWidget(c, 0, Qt::AlignVCenter);
        // The stretch at the end takes the spare width, since the row itself spans the column.
        // Without it the controls would be spread out across that width.
        layout->addStretch(1);
        add(caption, row, true);
    }

protected:
    // The background is resolved at each paint, unlike the caption colours, which are fixed when a
    // caption is added.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::surface.resolve());
    }

private:
    // Owned by the sheet as its layout. save() reaches it through layout() to add the stretch at
    // the bottom.
    QVBoxLayout* m_column;
};

// Makes a control believe the pointer has entered it. sendEvent() delivers before it returns, so
// the event can live on the stack, and nothing here sends a matching leave event that would end
// the state before the grab.
void hover(QWidget* w)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &enter);
}

// The braces after a button's title hold an optional colour and whether the button is filled.
// {std::nullopt, true} is the filled form, {Ink::proseDim, false} the secondary one, and
// {std::nullopt, false} the one captioned as accent.
Sheet* buttons()
{
    auto* s = new Sheet;
    auto* pressed = new EmberButton(QStringLiteral("Begin the story"), {std::nullopt, true});
    // The pressed look is set directly, as no mouse button is held while the picture is taken.
    pressed->setDown(true);
    auto* disabledFilled = new EmberButton(QStringLiteral("Send"), {std::nullopt, true});
    disabledFilled->setEnabled(false);
    auto* disabledQuiet = new EmberButton(QStringLiteral("Cancel"), {Ink::proseDim, false});
    disabledQuiet->setEnabled(false);
    s->addRow(QStringLiteral("filled · pressed"), {new EmberButton(QStringLiteral("Begin the story"), {std::nullopt, true}), pressed});
    s->addRow(QStringLiteral("secondary · destructive · accent"),
              {new EmberButton(QStringLiteral("Try again"), {Ink::proseDim, false}),
               new EmberButton(QStringLiteral("Sign out"), {Tint::danger, false}),
               new EmberButton(QStringLiteral("Rewrite"), {std::nullopt, false})});
    s->addRow(QStringLiteral("disabled filled · disabled secondary"), {disabledFilled, disabledQuiet});

    auto* hovered = new GlyphButton(QStringLiteral("arrow.triangle.branch"), QStringLiteral("New path"), std::nullopt, Ink::proseDim);
    // Sent while the button has no parent and is not yet shown, so the hovered state has to last
    // through addRow() and save().
    hover(hovered);
    auto* busy = new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Rewrite"), std::nullopt, Ink::proseDim);
    busy->setBusy(true);
    auto* off = new GlyphButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export"), std::nullopt, Ink::proseDim);
    off->setEnabled(false);
    s->addRow(QStringLiteral("glyph · hovered · busy · disabled · captioned"),
              {new GlyphButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Versions"), std::nullopt, Ink::proseDim),
               hovered, busy, off,
               new GlyphButton(QStringLiteral("sparkles"), QStringLiteral("Illustrate"), QStringLiteral("Scene"), Ink::ember),
               new GlyphButton(QStringLiteral("speaker.wave.2"), QStringLiteral("Read aloud"), QStringLiteral("Listen"), Ink::proseDim)});
    return s;
}

// Chips are described by named fields, and a field left out keeps its default, so each chip here
// spells out just what sets it apart.
Sheet* chips()
{
    auto* s = new Sheet;
    auto* busy = new SelectChip({.title = QStringLiteral("Gemma"), .detail = QStringLiteral("Warming up"), .busy = true});
    auto* disabled = new SelectChip({.title = QStringLiteral("Tabletop"), .on = true});
    disabled->setEnabled(false);
    s->addRow(QStringLiteral("off · on · busy · disabled"),
              {new SelectChip({.title = QStringLiteral("Act")}), new SelectChip({.title = QStringLiteral("Speak"), .on = true}), busy, disabled});
    QList<QWidget*> several;
    // The titles are plain character pointers, turned into strings with fromLatin1() below, so a
    // title added here must stay within Latin-1.
    for (auto [title, on] : {std::pair{"Noir", true}, std::pair{"Heist", false}, std::pair{"Folk horror", true}}) {
        auto* chip = new SelectChip({.title = QString::fromLatin1(title), .on = on});
        chip->setMark(SelectChip::Mark::check);
        several.append(chip);
    }
    s->addRow(QStringLiteral("several may be on"), several);
    s->addRow(QStringLiteral("with detail · on"),
              {new SelectChip({.title = QStringLiteral("Second person"), .detail = QStringLiteral("You walk into the rain")}),
               new SelectChip({.title = QStringLiteral("Strict"), .detail = QStringLiteral("Rules are enforced"), .on = true})});
    {
        // One size within a group: "Custom" stands as tall as its neighbours with a detail.
        auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true});
        QList<QWidget*> sized;
        for (auto [title, detail] : {std::pair{"250", "Short"}, std::pair{"500", "Medium"}, std::pair{"Custom", ""}}) {
            // An empty detail becomes no detail at all. The test looks at the first character:
            // "Short" starts with S and is kept, while "" starts with the terminating zero and
            // gives std::nullopt, so "Custom" has a title alone.
            auto* chip = new SelectChip({.title = QString::fromLatin1(title),
                                         .detail = *detail ? std::optional<QString>(QString::fromLatin1(detail)) : std::nullopt,
                                         .on = QLatin1String(title) == QLatin1String("Custom")});
            group->add(chip);
            sized.append(chip);
        }
        // The group has no place in the layout and nothing else owns it, so it is tied to the
        // first chip and goes when the sheet deletes that chip. first() needs a list that is not
        // empty, which the three pairs above ensure.
        group->setParent(sized.first());
        s->addRow(QStringLiteral("one group, one size"), sized);
    }
    // Added with stretch so the long detail has the full column width to wrap in. Its height then
    // depends on that width, a case save() allows for when it sizes the sheet.
    s->add(QStringLiteral("stacked, long detail wraps"),
           new SelectChip({.title = QStringLiteral("The lighthouse keeper"),
                           .detail = QStringLiteral("A slow, atmospheric story about a keeper who starts receiving letters from a ship that sank forty years ago."),
                           .on = true,
                           .stacked = true}),
           true);
    s->addRow(QStringLiteral("tags"), {new Tag(QStringLiteral("Protagonist"), Tint::success), new Tag(QStringLiteral("Missing"), Tint::danger),
                                      new Tag(QStringLiteral("Arc 3"), Ink::muted), new Tag(QStringLiteral("Tabletop"), Ink::ember)});
    s->add(QStringLiteral("section label"), new SectionLabel(QStringLiteral("Story idea")));
    s->add(QStringLiteral("rule (inset 16)"), new Rule(16), true);
    auto* panelText = new QLabel(QStringLiteral("A panel spans the width it is offered."));
    panelText->setTextFormat(Qt::PlainText);
    s->add(QStringLiteral("panel"), new Panel(14, Ink::raised, panelText), true);
    const QList<QWidget*> statuses{new StatusPill(QStringLiteral("Approved"), Tint::success, false),
                                     new StatusPill(QStringLiteral("2 running"), Tint::info, true),
                                     new StatusPill(QStringLiteral("4 references"), Ink::muted, false)};
    s->addRow(QStringLiteral("status pills"), statuses);
    s->add(QStringLiteral("empty state · title and detail"),
           new EmptyState({.title = QStringLiteral("No matching voices."),
                           .detail = QStringLiteral("Try a name, an accent, or “menacing”.")}),
           true);
    s->add(QStringLiteral("empty state · title alone"), new EmptyState({.title = QStringLiteral("No notes yet.")}), true);
    {
        // The excerpt has the search word in it twice, and also a pair of bold tags written out as
        // ordinary characters.
        const QString excerpt = QStringLiteral("…the lantern swung once, and the keeper set the lantern <b>down</b> by the door…");
        auto* marked = new MarkedText(excerpt, Fonts::prose(13.5), Ink::prose);
        // The marks are worked out from the same string the widget was given. Positions found in a
        // differently trimmed or escaped copy would fall on the wrong letters.
        marked->setMarks(MarkedText::occurrences(excerpt, QStringLiteral("lantern")));
        s->add(QStringLiteral("marked words (a search hit)"), marked, true);
    }
    return s;
}

// Text fields in their empty and filled forms. Content is set from code before the field is added,
// so no typing or focus is involved.
Sheet* fields()
{
    auto* s = new Sheet;
    s->add(QStringLiteral("ink field · empty with prompt"), new InkField(QStringLiteral("Email"), QStringLiteral("you@example.com"), std::nullopt, QStringLiteral("signin.email")), true);
    auto* filled = new InkField(QStringLiteral("Name"), QStringLiteral("Who are they?"));
    filled->setText(QStringLiteral("Ada Quill"));
    s->add(QStringLiteral("ink field · with text"), filled, true);
    // The range is the one named in the caption, from 3 to 8 lines, and the field is left empty.
    s->add(QStringLiteral("ink field · lines 3…8"), new InkField(QStringLiteral("History"), QStringLiteral("What happened before the story begins"), LineRange{3, 8}), true);
    auto* search = new SearchField(QStringLiteral("Search voices"), QStringLiteral("Name, accent, age"));
    s->add(QStringLiteral("search · empty"), search, true);
    auto* searched = new SearchField(QStringLiteral("Search voices"), QStringLiteral("Name, accent, age"));
    searched->setText(QStringLiteral("Welsh"));
    s->add(QStringLiteral("search · with text and clear"), searched, true);
    auto* tokens = new TokenEditor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true,
                                   {QStringLiteral("Owes the ferryman"), QStringLiteral("Cannot swim"), QStringLiteral("Wrote the letters herself"), QStringLiteral("Afraid of bells")});
    s->add(QStringLiteral("token editor"), tokens, true);
    return s;
}

// The same kind of field in four states, which differ by the flags passed in: open, locked, busy,
// and with generating turned off. Below them come sliders at zero, at a negative value and at a
// positive one.
Sheet* studio()
{
    auto* s = new Sheet;
    const QFont face = Fonts::ui(14);
    s->add(QStringLiteral("studio field · open"),
           new StudioField({.rawValue = QStringLiteral("premise"), .label = QStringLiteral("Story idea"), .prompt = QStringLiteral("A story about…"), .lineRange = LineRange{3, 6}, .face = Fonts::prose(15)}), true);
    auto* locked = new StudioField({.rawValue = QStringLiteral("protagonist.name"), .label = QStringLiteral("Name"), .prompt = QStringLiteral("Their name"), .face = face, .locked = true});
    locked->setText(QStringLiteral("Maren Holt"));
    s->add(QStringLiteral("studio field · held"), locked, true);
    s->add(QStringLiteral("studio field · being written"),
           new StudioField({.rawValue = QStringLiteral("tone"), .label = QStringLiteral("Tone"), .prompt = QStringLiteral("Wry, tender, eerie"), .face = face, .busy = true}), true);
    s->add(QStringLiteral("studio field · cannot write"),
           new StudioField({.rawValue = QStringLiteral("world"), .label = QStringLiteral("Place"), .prompt = QStringLiteral("Where it happens"), .face = face, .canGenerate = false}), true);
    // The result is dereferenced straight away, here and for the two sliders below, so a key used
    // in this function has to be one that poles() knows.
    const auto poles = *BipolarSlider::poles(QStringLiteral("groundedFantasy"));
    s->add(QStringLiteral("bipolar slider · 0"), new BipolarSlider(poles.first, poles.second, 0), true);
    const auto epic = *BipolarSlider::poles(QStringLiteral("intimateEpic"));
    s->add(QStringLiteral("bipolar slider · -15"), new BipolarSlider(epic.first, epic.second, -15), true);
    const auto bleak = *BipolarSlider::poles(QStringLiteral("hopefulBleak"));
    s->add(QStringLiteral("bipolar slider · +40"), new BipolarSlider(bleak.first, bleak.second, 40), true);
    return s;
}

// Rows, notices, disclosures and a wrapping row. The inner controls are made in place and handed
// to the widget that shows them.
Sheet* rowsAndNotices()
{
    auto* s = new Sheet;
    s->add(QStringLiteral("setting row"), new SettingRow(QStringLiteral("Read passages aloud"), new SelectChip({.title = QStringLiteral("On"), .on = true})), true);
    s->add(QStringLiteral("setting row · switch on"), new SettingRow(QStringLiteral("Adult range"), new ToggleSwitch(true)), true);
    s->add(QStringLiteral("setting row · switch off"), new SettingRow(QStringLiteral("Tabletop"), new ToggleSwitch(false)), true);
    s->add(QStringLiteral("field pair"),
           new FieldPair(new InkField(QStringLiteral("Name"), QStringLiteral("Their name")), new InkField(QStringLiteral("Age"), QStringLiteral("How old"))), true);
    // The action is an empty callback, because the notice is drawn and never pressed.
    s->add(QStringLiteral("notice · trouble with action"),
           new Notice({.kind = Notice::Kind::trouble,
                       .message = QStringLiteral("The host could not be reached."),
                       .detail = QStringLiteral("Your story is as you left it."),
                       .actionTitle = QStringLiteral("Try again"),
                       .action = [] {}}), true);
    s->add(QStringLiteral("notice · info"), new Notice({.kind = Notice::Kind::info, .message = QStringLiteral("A passage is already being written for this story.")}), true);
    auto* body = new QLabel(QStringLiteral("Seeds: 4412, 9031"));
    body->setTextFormat(Qt::PlainText);
    s->add(QStringLiteral("disclosure · closed with summary"), new Disclosure(QStringLiteral("Seed details"), QStringLiteral("two seeds, one pinned"), false, body), true);
    auto* body2 = new QLabel(QStringLiteral("The body shows while the section is open."));
    body2->setTextFormat(Qt::PlainText);
    s->add(QStringLiteral("disclosure · open"), new Disclosure(QStringLiteral("Working steps"), QStringLiteral("3 steps"), true, body2), true);
    auto* flowHost = new QWidget;
    auto* flow = new WrapRow(8, 8, flowHost);
    for (const char* word : {"Gothic", "Seaside", "Slow burn", "Found family", "Letters", "Storms", "Lighthouse", "Ghosts", "Second chances"})
        flow->addWidget(new SelectChip({.title = QString::fromUtf8(word)}));
    // Narrower than the 520 pixels the sheet could offer, so the nine chips have to wrap within
    // 400. The host is added without stretch and keeps this width at the left.
    flowHost->setFixedWidth(400);
    s->add(QStringLiteral("wrap row at 400"), flowHost);
    return s;
}

// Shows a passage of styled text over the page background. The text edit has to be see-through at
// several levels for the page below to show.
Sheet* prose()
{
    auto* s = new Sheet;
    auto* page = new PageBackground;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* text = new QTextEdit;
    text->setReadOnly(true);
    // Filling and styling the document would otherwise be recorded as undo steps, which a
    // read-only sample has no use for.
    text->document()->setUndoRedoEnabled(false);
    text->setFrameShape(QFrame::NoFrame);
    // The viewport is a widget of its own inside the text edit, so it has to be told separately
    // not to fill its background. The transparent Base colour below does the same for the palette.
    text->viewport()->setAutoFillBackground(false);
    text->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = text->palette();
    p.setColor(QPalette::Text, Ink::prose.resolve());
    p.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(p);
    Prose::fill(text->document(), Prose::attributed(QStringLiteral(
        "The lamp room smelled of brass and salt. *Not tonight,* she thought, and wound the clockwork anyway.\n\n"
        "Below, the sea kept its own counsel. The letter on the table was signed **Captain Ardent**, "
        "and the date was forty years gone.")));
    // Runs after the text is in the document, with the size named in the caption below.
    Prose::applyProseType(text->document(), 18);
    text->setFixedHeight(260);
    layout->addWidget(text);
    // The text takes 260 pixels and the layout margins 24 above and 24 below, 308 in all, which
    // fits within 310. Change these heights together, or the text is squeezed or left with a gap.
    page->setFixedHeight(310);
    s->add(QStringLiteral("prose on the page background (18 pt)"), page, true);
    return s;
}

// Builds two scroll panes but leaves them at the top. Their bars have no useful range until the
// sheet has been laid out, so renderAll() moves them after showing it.
Sheet* scrolling()
{
    auto* s = new Sheet;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Thirty labels are far taller than the 200 pixels of the pane, so there is something to
    // scroll.
    for (int i = 1; i <= 30; ++i) {
        auto* line = new QLabel(QStringLiteral("Passage %1").arg(i));
        line->setTextFormat(Qt::PlainText);
        column->addWidget(line);
    }
    auto* pane = new ScrollPane(content);
    pane->setFixedSize(500, 200);
    s->add(QStringLiteral("scroll pane · bar shown after a move"), pane, true);
    auto* content2 = new QWidget;
    auto* column2 = new QVBoxLayout(content2);
    for (int i = 1; i <= 30; ++i) {
        auto* line = new QLabel(QStringLiteral("Line %1").arg(i));
        line->setTextFormat(Qt::PlainText);
        column2->addWidget(line);
    }
    auto* held = new ScrollPane(content2);
    held->setFixedSize(500, 200);
    s->add(QStringLiteral("scroll pane · bar held"), held, true);
    // The caller gets just a Sheet, so the two panes travel with it as dynamic properties. They
    // are stored as QObject pointers, and renderAll() casts them back by these names.
    s->setProperty("pane", QVariant::fromValue(static_cast<QObject*>(pane)));
    s->setProperty("held", QVariant::fromValue(static_cast<QObject*>(held)));
    return s;
}

// Stock widgets dressed by the Fusion style and the tokens' application palette.
Sheet* stock()
{
    auto* s = new Sheet;
    auto* line = new QLineEdit;
    line->setPlaceholderText(QStringLiteral("A plain line edit"));
    auto* combo = new Picker;
    combo->addItems({QStringLiteral("Third person"), QStringLiteral("Second person")});
    auto* check = new QCheckBox(QStringLiteral("Read passages aloud"));
    check->setChecked(true);
    auto* slider = new QSlider(Qt::Horizontal);
    // A QSlider runs from 0 to 99 unless told otherwise, so 60 puts the handle a little past the
    // middle.
    slider->setValue(60);
    slider->setFixedWidth(200);
    auto* progress = new QProgressBar;
    // A QProgressBar runs from 0 to 100 by default, so this shows 40 percent.
    progress->setValue(40);
    progress->setFixedWidth(200);
    s->add(QStringLiteral("line edit"), line, true);
    s->addRow(QStringLiteral("kit picker · check box"), {combo, check});
    s->addRow(QStringLiteral("slider · progress"), {slider, progress});
    return s;
}

// The one sheet bar in its forms.
Sheet* bars()
{
    auto* s = new Sheet;
    // Builds a bar at the full content width of a sheet: 560 less two margins of 20 is 520. If the
    // width or margins of Sheet change, this number has to follow.
    auto bar = [](SheetBarArgs args) {
        auto* b = new SheetBar(std::move(args));
        b->setFixedWidth(520);
        return b;
    };
    s->add(QStringLiteral("title · done"), bar({.title = QStringLiteral("Paths"), .leading = QStringLiteral("Done")}), true);
    s->add(QStringLiteral("title · cancel · main action"),
           bar({.title = QStringLiteral("Edit character"), .leading = QStringLiteral("Cancel"), .primary = QStringLiteral("Save")}),
           true);
    auto* more = bar({.title = QStringLiteral("Helper"), .leading = QStringLiteral("Done")});
    // Extra buttons are added after the bar is built, as the arguments used here cover the title,
    // the leading button and the main action.
    more->addTrailing(new EmberButton(QStringLiteral("Start over"), {Ink::proseDim, false}));
    s->add(QStringLiteral("title · done · a quiet second action"), more, true);
    auto* off = bar({.title = QStringLiteral("Story notes"), .leading = QStringLiteral("Done"), .primary = QStringLiteral("Save")});
    // This bar was given a primary title above, so there is a main button to disable.
    off->primaryButton()->setEnabled(false);
    s->add(QStringLiteral("main action disabled"), off, true);
    return s;
}

// Keyboard focus on every kind of control: one ring, unlike selection and "current".
Sheet* focus()
{
    auto* s = new Sheet;
    // Attaches a ring and returns the same control, so the call can sit inside a row's list. The
    // ring is linked to the control just through its constructor argument, and no control is given
    // real keyboard focus here.
    auto ring = [](QWidget* control) {
        new FocusRing(control);
        return control;
    };
    s->addRow(QStringLiteral("filled · quiet · destructive"),
              {ring(new EmberButton(QStringLiteral("Begin the story"), {std::nullopt, true})),
               ring(new EmberButton(QStringLiteral("Done"), {Ink::proseDim, false})),
               ring(new EmberButton(QStringLiteral("Sign out"), {Tint::danger, false}))});
    auto* picker = new Picker;
    picker->addItems({QStringLiteral("The Lantern Road · 7 paths")});
    s->addRow(QStringLiteral("glyph · toggle · picker"),
              {ring(new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), std::nullopt, Ink::proseDim)),
               ring(new ToggleSwitch(true)), ring(picker)});
    s->addRow(QStringLiteral("chip focused · chip selected · chip selected and focused"),
              {ring(new SelectChip({.title = QStringLiteral("Freeform")})), new SelectChip({.title = QStringLiteral("Gentle"), .on = true}),
               ring(new SelectChip({.title = QStringLiteral("Strict"), .on = true}))});
    auto* search = new SearchField(QStringLiteral("Search paths"), QStringLiteral("Search by name"));
    s->add(QStringLiteral("search field (the ring goes round its box)"), search, true);
    // The ring belongs round the box inside the search field, which is found by its type among the
    // children. If there is no such child, the field is drawn without a ring.
    if (auto* box = search->findChild<FieldBox*>())
        new FocusRing(box);
    return s;
}

// Draws a warning dialog and returns the path of its picture. It uses show() rather than exec(),
// which would wait for an answer that nobody gives.
QString saveDialog(const QDir& dir, const QString& name)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("Erase passage 7?"));
    box.setInformativeText(QStringLiteral("You can restore it from Saved points."));
    box.addButton(QStringLiteral("Erase it"), QMessageBox::DestructiveRole);
    // addButton() returns the new button, which is made the default at once, so Enter would choose
    // to keep the passage rather than erase it.
    box.setDefaultButton(box.addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole));
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    // Lets the pending layout and style work finish, so the grab gets the dialog at its final
    // size.
    QApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    box.grab().save(path);
    box.hide();
    return path;
}

// A dressed menu with its second row under the pointer, as a compositing
// window system shows it (rounded, clear outside the corners) or as one
// without a compositor does (square).
QString saveMenu(const QDir& dir, const QString& name, bool composited)
{
    // The override is in force just while the menu is being dressed, so dressMenu() has to read it
    // there and then. Clearing it straight after keeps the choice from leaking into the pictures
    // that follow.
    Compositing::setOverride(composited);
    QMenu menu;
    Kit::dressMenu(&menu);
    Compositing::setOverride(std::nullopt);
    menu.addAction(QStringLiteral("New story"));
    QAction* marked = menu.addAction(QStringLiteral("Import a story…"));
    menu.addSeparator();
    auto* off = menu.addAction(QStringLiteral("Export"));
    off->setEnabled(false);
    menu.setAttribute(Qt::WA_DontShowOnScreen);
    // popup() returns at once, whereas exec() would block until the menu is closed.
    menu.popup(QPoint(0, 0));
    // Highlights the second row from code, so the picture does not depend on where the real
    // pointer is.
    menu.setActiveAction(marked);
    QApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    // On the window's page, as it is seen over the window.
    const QPixmap drawn = menu.grab();
    // Leaves a border of 12 pixels on every side, which is why 24 is added to both dimensions and
    // the menu is drawn at 12, 12. A grab of 200 by 120 gives a picture of 224 by 144.
    QPixmap shown(drawn.size() + QSize(24, 24));
    // A new pixmap starts with undefined content, so it is filled first. The page colour then
    // shows wherever the menu is transparent, as at rounded corners.
    shown.fill(Ink::page.resolve(Theme::instance().isDark()));
    // The painter is a temporary that ends with this statement, so it has let go of the pixmap
    // before the pixmap is saved.
    QPainter(&shown).drawPixmap(12, 12, drawn);
    shown.save(path);
    menu.hide();
    return path;
}

// A tooltip as the kit dresses it, over the window's page.
QString saveToolTip(const QDir& dir, const QString& name)
{
    // Gives the tooltip a widget to belong to. It is never part of the picture, as the tip is
    // grabbed on its own.
    QWidget anchor;
    anchor.setAttribute(Qt::WA_DontShowOnScreen);
    anchor.resize(10, 10);
    anchor.show();
    // As a compositing desktop shows it: rounded, clear outside the corners.
    Compositing::setOverride(true);
    QToolTip::showText(QPoint(0, 0), QStringLiteral("Rewrite this passage (Ctrl+R)"), &anchor);
    Compositing::setOverride(std::nullopt);
    QApplication::processEvents();
    // QToolTip gives no access to the window it opens, so the tip is looked up among the top-level
    // widgets by the name of Qt's internal class. The visibility check passes over a tip that is
    // hidden.
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    // If no tip came up, an empty string tells renderAll() that there is no file to list.
    if (!tip) {
        QToolTip::hideText();
        return QString();
    }
    const QPixmap drawn = tip->grab();
    QPixmap shown(drawn.size() + QSize(24, 24));
    shown.fill(Ink::page.resolve(Theme::instance().isDark()));
    QPainter(&shown).drawPixmap(12, 12, drawn);
    shown.save(path);
    QToolTip::hideText();
    // The next tooltip is made afresh, dressed for the scheme it shows in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return path;
}

// Draws every name the symbol set reports, so a new symbol appears here without a change to this
// function.
Sheet* symbols()
{
    auto* s = new Sheet;
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(6);
    int i = 0;
    for (const QString& name : Symbols::names()) {
        auto* cell = new QLabel;
        cell->setPixmap(Symbols::pixmap(name, 18, Ink::proseDim.resolve(), 2.0));
        cell->setToolTip(Kit::plainToolTip(name));
        cell->setFixedSize(26, 26);
        cell->setAlignment(Qt::AlignCenter);
        // Twelve cells to a row: the quotient gives the row and the remainder the column. The
        // fourteenth symbol has i at 13 and lands in row 1, column 1, both counted from zero.
        layout->addWidget(cell, i / 12, i % 12);
        ++i;
    }
    s->add(QStringLiteral("every named symbol"), grid);
    return s;
}

// Lays out a widget, writes its picture and returns the path. It adds a stretch to the widget's
// column on every call, so it is meant to run once for each sheet.
QString save(QWidget* w, const QDir& dir, const QString& name)
{
    // Any height beyond what the controls ask for goes below them.
    if (auto* column = qobject_cast<QVBoxLayout*>(w->layout()))
        column->addStretch(1);
    // Shown before it is measured, because showing applies the style and fonts that the size hints
    // depend on.
    w->show();
    w->adjustSize();
    // Wrapped text needs more height at a smaller width, so the height is asked for again at the
    // width the sheet really has. Otherwise long details could be cut off or squeezed.
    if (w->hasHeightForWidth())
        w->resize(w->width(), w->heightForWidth(w->width()));
    // Handles layout and paint events still in the queue, so the grab shows the finished state.
    QApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    return path;
}

} // namespace

namespace Gallery {

// Writes the whole set for both schemes and returns the paths, dark ones first. It needs a running
// QApplication, and because it changes the shared theme while it works, widgets in the same
// program may see the change too.
QStringList renderAll(const QString& folder)
{
    QDir dir(folder);
    // Creates the folder itself, with any missing parents, and does no harm if it is already
    // there.
    dir.mkpath(QStringLiteral("."));
    QStringList written;
    Theme& theme = Theme::instance();
    // Both earlier settings are kept before the first change, so they can be put back at the end.
    const auto previousScheme = theme.preferredDark();
    const AccentPalette previousPalette = theme.palette();
    theme.setPalette(AccentPalette::ember());

    for (bool dark : {true, false}) {
        // Must come before the builders are called, since they resolve colours as they go.
        theme.setPreferredDark(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Pairs the start of each file name with its builder. The functions are stored here and
        // not yet called; {"rows", rowsAndNotices} ends up as rows-dark.png and rows-light.png.
        const std::pair<const char*, std::function<Sheet*()>> sheets[] = {
            {"buttons", buttons}, {"chips", chips}, {"fields", fields}, {"studio", studio},
            {"rows", rowsAndNotices}, {"prose", prose}, {"symbols", symbols}, {"stock", stock},
            {"bars", bars}, {"focus", focus},
        };
        for (const auto& [name, make] : sheets) {
            // The builder returns a sheet without a parent, so this pointer owns it and deletes it
            // with its controls at the end of each round.
            std::unique_ptr<Sheet> sheet(make());
            written << save(sheet.get(), dir, QString::fromUtf8(name) + QLatin1Char('-') + scheme);
        }
        // The same menu is drawn twice, with and without compositing, and the differing names keep
        // one picture from overwriting the other.
        written << saveMenu(dir, QStringLiteral("menu-") + scheme, true);
        written << saveMenu(dir, QStringLiteral("menu-square-") + scheme, false);
        if (const QString tip = saveToolTip(dir, QStringLiteral("tooltip-") + scheme); !tip.isEmpty())
            written << tip;
        written << saveDialog(dir, QStringLiteral("dialog-") + scheme);
        {
            // Handled apart from the table, because the panes have to be moved between layout and
            // grab. The sheet is shown and sized first, as a scroll bar limits its value to a
            // range that is known only after layout.
            std::unique_ptr<Sheet> sheet(scrolling());
            sheet->show();
            sheet->adjustSize();
            // The names and types must match what scrolling() stored, for static_cast makes no
            // check of its own.
            auto* pane = static_cast<ScrollPane*>(sheet->property("pane").value<QObject*>());
            auto* held = static_cast<ScrollPane*>(sheet->property("held").value<QObject*>());
            // One pane stops a third of the way down and the other at the very end. With a maximum
            // of 600, the first would stand at 200.
            pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum() / 3);
            held->verticalScrollBar()->setValue(held->verticalScrollBar()->maximum());
            held->track()->hold(true);
            // Called after the moves and the hold, so the bars settle in the state that is to be
            // drawn.
            pane->bar()->settle();
            held->bar()->settle();
            // save() shows and sizes the sheet once more, but both panes have a fixed size, so
            // their scroll positions stay as set above.
            written << save(sheet.get(), dir, QStringLiteral("scrolling-") + scheme);
        }
    }
    // Reached on the normal way out, so an early return added above would have to restore both
    // settings as well.
    theme.setPalette(previousPalette);
    theme.setPreferredDark(previousScheme);
    return written;
}

// Draws one caller-built screen in both schemes at a given size. The callback is run once per
// scheme and must return a new widget that nothing else owns, since it is deleted here after its
// picture is taken. A null result is not allowed for, as the widget is used at once.
QStringList renderScreen(const QString& folder, const QString& name, const std::function<QWidget*(bool dark)>& make,
                         QSize size)
{
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    QStringList written;
    Theme& theme = Theme::instance();
    const auto previousScheme = theme.preferredDark();
    const AccentPalette previousPalette = theme.palette();
    theme.setPalette(AccentPalette::ember());
    for (bool dark : {true, false}) {
        theme.setPreferredDark(dark);
        // The scheme is already set when the callback runs, and it is passed in as well for
        // screens that need to choose by it.
        std::unique_ptr<QWidget> screen(make(dark));
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        // The size comes from the caller, and the screen is not fitted to its content as the
        // sheets are in save().
        screen->resize(size);
        screen->show();
        QApplication::processEvents();
        const QString path = dir.filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        // A path is listed only if its picture was written, so the result can hold fewer than two
        // entries.
        if (screen->grab().save(path))
            written << path;
    }
    // Restores the shared theme in the same way as renderAll(), so the two can be called in either
    // order.
    theme.setPalette(previousPalette);
    theme.setPreferredDark(previousScheme);
    return written;
}

} // namespace Gallery
