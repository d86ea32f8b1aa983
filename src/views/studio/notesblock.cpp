/*
 * Binds two text fields to the draft in both directions. Typing goes straight into the draft
 * through its setters, and the draft's change signals run refresh, which shows the draft's texts
 * in the fields again; the round trip ends there because showIn writes only text that differs. The
 * draft must exist before the block, since the constructor connects to it and reads it.
 */
#include "studio/notesblock.h"

#include "inkfield.h"
#include "spacing.h"

#include <QVBoxLayout>

namespace {
// Sets the text only when it differs, so the cursor of a reader typing stays.
void showIn(InkField* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}
} // namespace

NotesBlock::NotesBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("create.notesBlock"));
    // Taken from the member, as context was moved from in the initializer list.
    StoryDraft* draft = m_context.draft;
    m_direction = new InkField(tr("Direction"), tr("Writing style, limits, or details to preserve"), LineRange{2, 4},
                               QStringLiteral("studio.direction"), this);
    m_current = new InkField(tr("Themes to emphasize"), tr("For example: trust, rivalry, family"), LineRange{2, 4},
                             QStringLiteral("studio.current"), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::inset);
    column->addWidget(m_direction);
    column->addWidget(m_current);

    // Typed as is; trimmed only when a request is built. Typing saves nothing.
    connect(m_direction, &InkField::textChanged, this, [draft](const QString& text) { draft->setDirection(text); });
    connect(m_current, &InkField::textChanged, this, [draft](const QString& text) { draft->setCurrent(text); });
    connect(draft, &StoryDraft::directionChanged, this, &NotesBlock::refresh);
    connect(draft, &StoryDraft::currentChanged, this, &NotesBlock::refresh);
    // The draft may already hold notes when the block is made, and no signal announces those.
    refresh();
}

void NotesBlock::refresh()
{
    showIn(m_direction, m_context.draft->direction());
    showIn(m_current, m_context.draft->current());
}
