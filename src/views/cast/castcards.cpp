#include "cast/castcards.h"

#include "cast/castportraitheader.h"
#include "cast/castrules.h"
#include "emberbutton.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "smallcontrols.h"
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
    return wrapped(new InkLabel(text, Fonts::ui(12), color, parent));
}

InkLabel* nameLabel(const QString& text, AdaptiveColor color, QWidget* parent)
{
    return wrapped(new InkLabel(text, Fonts::prose(16, Fonts::Weight::semibold), color, parent));
}

InkLabel* oneLine(const QString& text, AdaptiveColor color, QWidget* parent)
{
    auto* label = new InkLabel(text, Fonts::ui(11.5), color, parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

EmberButton* textButton(const QString& text, QWidget* parent)
{
    return new EmberButton(text, {.tint = Ink::proseDim, .filled = false}, parent);
}

// Puts a freshly filled body in place of the card's old one; filled before
// it joins the card, so everything in it shows at once.
void replaceBody(QWidget* old, QWidget* body, QVBoxLayout* into)
{
    if (old) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    into->addWidget(body);
    body->show();
}

} // namespace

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
    auto* outer = column(this, 0);
    m_panel = new Panel(14, Ink::raised, nullptr, this);
    outer->addWidget(m_panel);
    m_header = new CastPortraitHeader(store, m_panel);
    m_panel->contentLayout()->setSpacing(10);
    m_panel->contentLayout()->addWidget(m_header);
    rebuild();
}

void CastDossierCard::update(CastDossierArgs args)
{
    // The buttons run the current actions, so an unchanged card keeps its widgets.
    const bool same = args.dossier == m_args.dossier && args.isReader == m_args.isReader
                      && args.identifier == m_args.identifier && args.characterID == m_args.characterID
                      && bool(args.onRemove) == bool(m_args.onRemove)
                      && bool(args.onVisualBible) == bool(m_args.onVisualBible);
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
    row->setSpacing(6);
    row->addWidget(nameLabel(dossier.name, Ink::prose, identity), 0, Qt::AlignBaseline);
    if (!dossier.pronouns.isEmpty())
        row->addWidget(oneLine(dossier.pronouns, Ink::muted, identity), 0, Qt::AlignBaseline);
    row->addStretch(1);
    if (m_args.isReader)
        row->addWidget(new Tag(QStringLiteral("you"), Theme::paletteFor(this).base, identity), 0, Qt::AlignVCenter);
    m_header->setIdentity(identity);

    QWidget* old = m_body;
    m_body = new QWidget;
    auto* stack = column(m_body, 10);
    if (!dossier.headline.isEmpty())
        stack->addWidget(small(dossier.headline, Ink::proseDim, m_body));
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
    buttons->setSpacing(6);
    buttons->addStretch(1);
    if (m_args.onVisualBible) {
        auto* bible = new GlyphButton(QStringLiteral("person.crop.rectangle"),
                                      QStringLiteral("Visual bible for ") + dossier.name, std::nullopt,
                                      Ink::proseDim, actions);
        connect(bible, &GlyphButton::triggered, this, [this] {
            if (const CastAction action = m_args.onVisualBible)
                action();
        });
        buttons->addWidget(bible);
    }
    if (m_args.onRemove) {
        auto* remove = textButton(QStringLiteral("Remove"), actions);
        remove->setObjectName(m_args.identifier + QStringLiteral(".remove"));
        remove->setAccessibleName(QStringLiteral("Remove ") + dossier.name);
        connect(remove, &QAbstractButton::clicked, this, [this] {
            if (const CastAction action = m_args.onRemove)
                action();
        });
        buttons->addWidget(remove);
    }
    auto* edit = textButton(QStringLiteral("Edit"), actions);
    edit->setObjectName(m_args.identifier + QStringLiteral(".edit"));
    edit->setAccessibleName(QStringLiteral("Edit ") + dossier.name);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (const CastAction action = m_args.onEdit)
            action(); // a copy: the action may redraw this card
    });
    buttons->addWidget(edit);
    stack->addWidget(actions);
    replaceBody(old, m_body, m_panel->contentLayout());
}

// ---- CharacterCard --------------------------------------------------------------

CharacterCard::CharacterCard(StoryStore& store, CharacterCardArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    auto* outer = column(this, 0);
    m_panel = new Panel(14, Ink::raised, nullptr, this);
    outer->addWidget(m_panel);
    m_header = new CastPortraitHeader(store, m_panel);
    m_panel->contentLayout()->setSpacing(10);
    m_panel->contentLayout()->addWidget(m_header);
    rebuild();
}

void CharacterCard::update(CharacterCardArgs args)
{
    // The buttons run the current actions, so an unchanged card keeps its widgets.
    const bool same = args.character == m_args.character && args.provenance == m_args.provenance
                      && bool(args.onVisualBible) == bool(m_args.onVisualBible)
                      && Cast::CastEntry(args.character, args.continuity)
                             == Cast::CastEntry(m_args.character, m_args.continuity);
    m_args = std::move(args);
    if (!same)
        rebuild();
}

void CharacterCard::rebuild()
{
    const Domain::Character& character = m_args.character;
    const Cast::CastEntry entry(character, m_args.continuity);
    const QString headerName = character.name.isEmpty() ? QStringLiteral("Unnamed") : character.name;
    setObjectName(QStringLiteral("cast.storyteller.") + character.id);
    setAccessibleName(headerName);
    m_header->setCharacter(character.id, headerName);

    // The identity row, with the marks beside it when they fit and under it otherwise.
    auto* identity = new QWidget;
    auto* flow = new WrapRow(8, 4, identity);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* names = new QWidget(identity);
    auto* row = new QHBoxLayout(names);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(nameLabel(Cast::characterDisplayName(character), character.active ? Ink::prose : Ink::muted,
                             names),
                   0, Qt::AlignBaseline);
    if (!character.pronouns.isEmpty())
        row->addWidget(oneLine(character.pronouns, Ink::muted, names), 0, Qt::AlignBaseline);
    flow->addWidget(names);
    if (!entry.marks.isEmpty()) {
        auto* marks = new QWidget(identity);
        auto* tags = new QHBoxLayout(marks);
        tags->setContentsMargins(0, 0, 0, 0);
        tags->setSpacing(4);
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
        if (!summary.isEmpty())
            stack->addWidget(small(summary, Ink::proseDim, m_body));
    }
    for (const Cast::CastEntry::Line& line : entry.portrait + entry.lines)
        stack->addWidget(Cast::noteLines(line.label, Ink::proseDim, {line.text}, m_body));
    if (!entry.relationships.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("With"), Ink::muted, entry.relationships, m_body));
    if (!entry.secrets.isEmpty())
        stack->addWidget(Cast::noteLines(QStringLiteral("Secrets"), Ink::muted, entry.secrets, m_body));

    auto* footer = new QWidget(m_body);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* provenance = new InkLabel(m_args.provenance, Fonts::ui(11), Ink::muted, footer);
    line->addWidget(provenance, 1);
    if (m_args.onVisualBible) {
        auto* bible = new GlyphButton(QStringLiteral("person.crop.rectangle"),
                                      QStringLiteral("Visual bible for ") + character.name, std::nullopt,
                                      Ink::proseDim, footer);
        connect(bible, &GlyphButton::triggered, this, [this] {
            if (const CastAction action = m_args.onVisualBible)
                action();
        });
        line->addWidget(bible);
    }
    auto* edit = textButton(QStringLiteral("Edit"), footer);
    edit->setObjectName(QStringLiteral("cast.storyteller.") + character.id + QStringLiteral(".edit"));
    edit->setAccessibleName(QStringLiteral("Edit ") + headerName);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (const CastAction action = m_args.onEdit)
            action(); // a copy: the action may redraw this card
    });
    line->addWidget(edit);
    stack->addWidget(footer);
    replaceBody(old, m_body, m_panel->contentLayout());
}
