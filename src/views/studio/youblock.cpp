/*
 * Shows pronouns, point of view and an optional name, and ties the name field to the draft's
 * character. Typed text goes to the character, and its nameChanged comes back through refresh, as
 * do changes to the locks and to the fields being written. Toggling the lock also calls changed(),
 * which typing doesn't.
 */
#include "studio/youblock.h"

#include "fonts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/studiofields.h"
#include "studio/youpickers.h"

#include <QVBoxLayout>

using HostAPI::DraftField;

YouBlock::YouBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("create.youBlock"));
    StoryDraft* draft = m_context.draft;
    m_pronouns = new PronounPicker(*draft, this);
    m_perspective = new PerspectivePicker(*draft, [this] { m_context.changed(); }, this);
    m_name =
        makeStudioField(DraftField::protagonistName,
                        {.prompt = tr("Optional"), .face = Fonts::ui(TypeScale::emphasis)}, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::inset);
    column->addWidget(new SectionLabel(tr("You"), Ink::muted, this));
    column->addWidget(m_pronouns);
    column->addWidget(m_perspective);
    column->addWidget(m_name);

    connect(m_name, &StudioField::textChanged, this,
            [this](const QString& text) { m_context.draft->protagonist()->setName(text); });
    connect(m_name, &StudioField::lockClicked, this, [this] {
        m_context.draft->toggleLock(DraftField::protagonistName);
        m_context.changed();
    });
    connect(m_name, &StudioField::generateClicked, this, [this] { m_context.write({DraftField::protagonistName}); });
    connect(draft, &StoryDraft::lockedChanged, this, &YouBlock::refresh);
    connect(draft, &StoryDraft::protagonistChanged, this, &YouBlock::bindName);
    connect(m_context.store, &StoryStore::draftingFieldsChanged, this, &YouBlock::refresh);
    bindName();
}

// The draft may now hold another character object, so the watch moves to it; keeping the old
// connection would let a replaced character set off refresh. On the first call m_nameWatch is
// empty, and disconnecting it does nothing.
void YouBlock::bindName()
{
    disconnect(m_nameWatch);
    m_nameWatch = connect(m_context.draft->protagonist().get(), &CharacterDraft::nameChanged, this, &YouBlock::refresh);
    refresh();
}

void YouBlock::refresh()
{
    showText(m_name, m_context.draft->protagonist()->name());
    followFieldState(m_name, DraftField::protagonistName, m_context);
}
