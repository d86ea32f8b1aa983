/*
 * Builds the two kinds of cast card, one from a dossier and one from a character, on the same
 * frame. The constructor makes the panel and portrait header once; after that rebuild gives the
 * header a new identity row and swaps in a freshly filled body. update stores the new arguments
 * every time but rebuilds only when something the card shows would differ. This works because the
 * buttons hold no action of their own: they look it up in the stored arguments when pressed.
 */
#include "cast/castcards.h"

#include "cast/castportraitheader.h"
#include "cast/castrules.h"
#include "emberbutton.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "kit.h"
#include "retire.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

InkLabel* small(const QString& text, AdaptiveColor color, QWidget* parent)
{
    return wrapped(new InkLabel(text, Fonts::ui(TypeScale::note), color, parent));
}

// A character's name on one line, cut with an ellipsis to the room it has:
// however long a name without a break, the portrait's buttons keep theirs.
// The whole name stays in the tooltip and the accessible name.
class NameLabel final : public InkLabel {
public:
    NameLabel(const QString& text, AdaptiveColor color, QWidget* parent)
        : InkLabel(text, Fonts::prose(TypeScale::lead, Fonts::Weight::semibold), color, parent),
          m_full(text)
    {
        setObjectName(QStringLiteral("cast.name"));
        setToolTip(Kit::plainToolTip(text));
        setAccessibleName(text);
        // Preferred lets a layout squeeze the label below its size hint, down to the minimum hint,
        // which is what makes the cut possible. The height stays fixed to one line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Measured from the full name, not from the text on show. After a cut the shown text is
        // shorter, and a hint taken from it would keep the label narrow even when room returns.
        // One pixel of slack is added.
        return {fontMetrics().horizontalAdvance(m_full) + 1, InkLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        // The narrowest the name may get is one wide letter and the ellipsis, however long the
        // full name is.
        return {fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")), InkLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        InkLabel::resizeEvent(event);
        // Each cut starts again from the full name, so a label that grows wider regains its
        // letters instead of shortening an already shortened text.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
        // A resize that gives the same cut leaves the label alone, which avoids needless text
        // changes during layout.
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

InkLabel* nameLabel(const QString& text, AdaptiveColor color, QWidget* parent)
{
    return new NameLabel(text, color, parent);
}

InkLabel* oneLine(const QString& text, AdaptiveColor color, QWidget* parent)
{
    auto* label = new InkLabel(text, Fonts::ui(TypeScale::caption), color, parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Runs the action the card holds at the moment of the press; a copy, since
// the action may redraw the card.
void runCurrent(const std::function<CastAction()>& current)
{
    // An empty action makes the press do nothing. This matters for Edit, whose button is added
    // without checking that an action was given.
    if (const CastAction action = current())
        action();
}

GlyphButton* visualBibleButton(const QString& name, std::function<CastAction()> current, QWidget* parent)
{
    auto* bible = new GlyphButton(QStringLiteral("person.crop.rectangle"), QStringLiteral("Visual bible for ") + name,
                                  std::nullopt, Ink::proseDim, parent);
    // The row that holds the button is the connection's context, so the connection ends when that
    // row is destroyed with its body.
    QObject::connect(bible, &GlyphButton::triggered, parent, [current = std::move(current)] { runCurrent(current); });
    return bible;
}

// A text button of the card's actions ("Edit", "Remove"), identified and named for the character.
EmberButton* actionButton(const QString& text, const QString& identifier, const QString& name,
                          std::function<CastAction()> current, QWidget* parent)
{
    auto* button = EmberButton::quiet(text, parent, identifier);
    // The visible text stays short, while a screen reader hears whose button it is: "Edit" for
    // Mara is announced as "Edit Mara".
    button->setAccessibleName(text + u' ' + name);
    QObject::connect(button, &QAbstractButton::clicked, parent, [current = std::move(current)] { runCurrent(current); });
    return button;
}

// The card's raised panel with the portrait header at its top.
Panel* cardPanel(QWidget* card, StoryStore& store, CastPortraitHeader*& header)
{
    auto* outer = column(card, 0);
    auto* panel = new Panel(14, Ink::raised, nullptr, card);
    outer->addWidget(panel);
    // Handed back through the reference parameter, since the return value is the panel. The header
    // belongs to the panel, not to a body, so it survives each rebuild.
    header = new CastPortraitHeader(store, panel);
    panel->contentLayout()->setSpacing(Spacing::row);
    panel->contentLayout()->addWidget(header);
    return panel;
}

// Puts a freshly filled body in place of the card's old one; filled before
// it joins the card, so everything in it shows at once.
void replaceBody(QWidget* old, QWidget* body, QVBoxLayout* into)
{
    if (old) {
        discard(old);
    }
    // Appended to the end of the panel's layout, which puts the body below the header added by
    // cardPanel.
    into->addWidget(body);
    // Qt shows a widget that joins an already visible parent only later, through the event loop;
    // this call shows it at once.
    body->show();
}

} // namespace

// One heading above any number of wrapped lines. An empty list would still produce the heading, so
// callers with lists that can be empty check them first.
QWidget* Cast::noteLines(const QString& label, AdaptiveColor tint, const QStringList& lines, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* stack = column(block, 3);
    stack->addWidget(new SectionLabel(label, Ink::muted, block));
    for (const QString& line : lines)
        stack->addWidget(small(line, tint, block));
    return block;
}

// ---- CastDossierCard ------------------------------------------------------------

CastDossierCard::CastDossierCard(StoryStore& store, CastDossierArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    // The panel and header must exist before rebuild, which writes to both.
    m_panel = cardPanel(this, store, m_header);
    rebuild();
}

void CastDossierCard::update(CastDossierArgs args)
{
    // The buttons run the current actions, so an unchanged card keeps its widgets.
    const bool same = args.dossier == m_args.dossier && args.isReader == m_args.isReader
                      && args.identifier == m_args.identifier && args.characterID == m_args.characterID
                      && bool(args.onRemove) == bool(m_args.onRemove)
                      && bool(args.onVisualBible) == bool(m_args.onVisualBible);
    // Stored even when the card looks the same, because the new actions may differ from the old
    // ones. Function objects can't be compared, so the check above sees only whether Remove and
    // Visual bible are present, as that decides which buttons exist.
    m_args = std::move(args);
    if (!same)
        rebuild();
}

void CastDossierCard::rebuild()
{
    const Cast::Dossier dossier(m_args.dossier, m_args.isReader);
    setObjectName(m_args.identifier);
    setAccessibleName(dossier.name);
    m_header->setCharacter(m_args.characterID, dossier.name);

    auto* identity = new QWidget;
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::snug);
    // Aligned on the baseline, so the larger name and the smaller pronouns sit on one line of
    // text.
    row->addWidget(nameLabel(dossier.name, Ink::prose, identity), 0, Qt::AlignBaseline);
    if (!dossier.pronouns.isEmpty())
        row->addWidget(oneLine(dossier.pronouns, Ink::muted, identity), 0, Qt::AlignBaseline);
    // Takes up the spare width, which pushes the "you" tag to the right edge.
    row->addStretch(1);
    if (m_args.isReader)
        row->addWidget(new Tag(QStringLiteral("you"), Theme::paletteFor(this).base, identity), 0, Qt::AlignVCenter);
    m_header->setIdentity(identity);

    // Remembered before m_body is overwritten; the old body stays in the card until replaceBody
    // runs at the end, when the new one is complete.
    QWidget* old = m_body;
    m_body = new QWidget;
    auto* stack = column(m_body, 10);
    if (!dossier.headline.isEmpty())
        stack->addWidget(small(dossier.headline, Ink::proseDim, m_body));
    // Each of these lines gets a heading of its own, whereas the secrets and the voice lines below
    // are each gathered under one heading.
    for (const Cast::CastEntry::Line& line : dossier.lines)
        stack->addWidget(Cast::noteLines(line.label, Ink::proseDim, {line.text}, m_body));
    if (!dossier.secrets.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("Secrets"), Ink::muted, dossier.secrets, m_body));
    if (!dossier.voiceLines.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("Voice"), Ink::muted, dossier.voiceLines, m_body));

    auto* actions = new QWidget(m_body);
    actions->setMinimumHeight(32);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(Spacing::snug);
    buttons->addStretch(1);
    // The presence of the action is decided now, but the lambda reads m_args at the press and so
    // finds the action that a later update stored.
    if (m_args.onVisualBible)
        buttons->addWidget(visualBibleButton(dossier.name, [this] { return m_args.onVisualBible; }, actions));
    if (m_args.onRemove)
        buttons->addWidget(actionButton(QStringLiteral("Remove"), m_args.identifier + QStringLiteral(".remove"),
                                        dossier.name, [this] { return m_args.onRemove; }, actions));
    buttons->addWidget(actionButton(QStringLiteral("Edit"), m_args.identifier + QStringLiteral(".edit"), dossier.name,
                                    [this] { return m_args.onEdit; }, actions));
    stack->addWidget(actions);
    replaceBody(old, m_body, m_panel->contentLayout());
}

// ---- CharacterCard --------------------------------------------------------------

CharacterCard::CharacterCard(StoryStore& store, CharacterCardArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    m_panel = cardPanel(this, store, m_header);
    rebuild();
}

void CharacterCard::update(CharacterCardArgs args)
{
    // The buttons run the current actions, so an unchanged card keeps its widgets.
    const bool same = args.character == m_args.character && args.provenance == m_args.provenance
                      && bool(args.onVisualBible) == bool(m_args.onVisualBible)
                      && Cast::CastEntry(args.character, args.continuity)
                             == Cast::CastEntry(m_args.character, m_args.continuity);
    // The entries are compared before this move, while both sets of arguments are intact.
    // Comparing entries instead of the raw continuity means that a continuity change which leaves
    // this character's entry equal causes no rebuild.
    m_args = std::move(args);
    if (!same)
        rebuild();
}

void CharacterCard::rebuild()
{
    // A reference into m_args, valid throughout because nothing in rebuild replaces the arguments.
    const Domain::Character& character = m_args.character;
    const Cast::CastEntry entry(character, m_args.continuity);
    const QString headerName = character.name.isEmpty() ? QStringLiteral("Unnamed") : character.name;
    // Built from the id, so renaming the character keeps the identifier. An id of "c7" gives
    // "cast.storyteller.c7", and the Edit button below gets "cast.storyteller.c7.edit".
    setObjectName(QStringLiteral("cast.storyteller.") + character.id);
    setAccessibleName(headerName);
    m_header->setCharacter(character.id, headerName);

    // The identity row, with the marks beside it when they fit and under it otherwise.
    auto* identity = new QWidget;
    auto* flow = new WrapRow(8, 4, identity);
    flow->setContentsMargins(0, 0, 0, 0);
    // The name and pronouns share one widget, so the wrapping row moves them as a unit and never
    // separates them.
    auto* names = new QWidget(identity);
    auto* row = new QHBoxLayout(names);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::snug);
    // An inactive character's name is drawn in the muted colour.
    row->addWidget(nameLabel(Cast::characterDisplayName(character), character.active ? Ink::prose : Ink::muted,
                             names),
                   0, Qt::AlignBaseline);
    if (!character.pronouns.isEmpty())
        row->addWidget(oneLine(character.pronouns, Ink::muted, names), 0, Qt::AlignBaseline);
    flow->addWidget(names);
    // Without marks no widget is added, so the wrapping row has no empty item to place. With
    // marks, they wrap together as one group.
    if (!entry.marks.isEmpty()) {
        auto* marks = new QWidget(identity);
        auto* tags = new QHBoxLayout(marks);
        tags->setContentsMargins(0, 0, 0, 0);
        tags->setSpacing(Spacing::tight);
        for (const Cast::CastEntry::Mark& mark : entry.marks)
            tags->addWidget(new Tag(mark.text, mark.isPlayer ? Theme::paletteFor(this).base : Ink::muted, marks));
        flow->addWidget(marks);
    }
    m_header->setIdentity(identity);

    QWidget* old = m_body;
    m_body = new QWidget;
    auto* stack = column(m_body, 10);
    if (!character.age.isEmpty() || !character.role.isEmpty()) {
        const QString summary = Cast::headline(character.age, character.role);
        // Checked again after joining, so a summary that comes out empty leaves no blank line.
        if (!summary.isEmpty())
            stack->addWidget(small(summary, Ink::proseDim, m_body));
    }
    // The portrait lines come first, then the others. The joined list is a temporary that the loop
    // keeps alive until it ends.
    for (const Cast::CastEntry::Line& line : entry.portrait + entry.lines)
        stack->addWidget(Cast::noteLines(line.label, Ink::proseDim, {line.text}, m_body));
    if (!entry.relationships.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("With"), Ink::muted, entry.relationships, m_body));
    if (!entry.secrets.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("Secrets"), Ink::muted, entry.secrets, m_body));

    auto* footer = new QWidget(m_body);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::snug);
    auto* provenance =
        new InkLabel(m_args.provenance, Fonts::ui(TypeScale::caption), Ink::muted, footer);
    // The stretch gives the provenance text all spare width and keeps the buttons at the right
    // edge.
    line->addWidget(provenance, 1);
    if (m_args.onVisualBible)
        line->addWidget(visualBibleButton(character.name, [this] { return m_args.onVisualBible; }, footer));
    line->addWidget(actionButton(QStringLiteral("Edit"),
                                 QStringLiteral("cast.storyteller.") + character.id + QStringLiteral(".edit"), headerName,
                                 [this] { return m_args.onEdit; }, footer));
    stack->addWidget(footer);
    replaceBody(old, m_body, m_panel->contentLayout());
}
