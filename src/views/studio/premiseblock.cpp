/*
 * Keeps the premise field, its two buttons and the paste notice in step with the draft and the
 * spark library. Edits go out to the draft or the library, and their change signals come back to
 * refresh, which works out the field, the button texts and the enabled state anew. The draft, the
 * store and the spark library must all be set beforehand, since the constructor connects to all
 * three.
 */
#include "studio/premiseblock.h"

#include "drafting/sparklibrary.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "spacing.h"
#include "storystore.h"
#include "studio/studiofields.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using HostAPI::DraftField;

PremiseBlock::PremiseBlock(StudioContext context, PlainTextPasteboard pasteboard, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_pasteboard(std::move(pasteboard))
{
    setObjectName(QStringLiteral("create.premiseBlock"));
    StoryDraft* draft = m_context.draft;
    m_field = makeStudioField(DraftField::premise,
                              {.prompt = tr("What happens at the start? Write a line, or pick an idea below."),
                               .lineRange = LineRange{3, 7},
                               .face = Fonts::prose(TypeScale::lead)},
                              this);
    // Filled before textChanged is connected below, so this first text is not written back into
    // the draft.
    m_field->setText(draft->premise());

    m_paste = EmberButton::quiet(tr("Paste"), this);
    m_paste->setObjectName(QStringLiteral("create.pasteNotes"));
    m_save = EmberButton::quiet(tr("Save this idea"), this);
    m_notice = new InkLabel(QString(), Fonts::ui(11.5), Ink::muted, this);
    m_notice->setObjectName(QStringLiteral("create.pasteNotice"));
    m_notice->setWordWrap(true);
    // Stays hidden until pasteNotes has an outcome to tell.
    m_notice->hide();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::row);
    row->addWidget(m_paste);
    row->addWidget(m_save);
    row->addStretch(1);
    auto* rowBox = new QWidget(this);
    // The row gets a widget of its own because a layout cannot be given a fixed height.
    rowBox->setLayout(row);
    rowBox->setFixedHeight(32);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::row);
    column->addWidget(m_field);
    column->addWidget(rowBox);
    column->addWidget(m_notice);

    // Typing edits the draft and saves nothing; the rest saves the copy.
    connect(m_field, &StudioField::textChanged, this, [draft](const QString& text) { draft->setPremise(text); });
    connect(m_field, &StudioField::lockClicked, this, [this] {
        m_context.draft->toggleLock(DraftField::premise);
        m_context.changed();
    });
    connect(m_field, &StudioField::generateClicked, this, [this] { m_context.write({DraftField::premise}); });
    // The pasteboard is read at the press, not earlier, so the text is whatever was copied last. A
    // pasteboard without a function reads as an empty list and ends in the "copy first" notice.
    connect(m_paste, &QAbstractButton::clicked, this, [this] { pasteNotes(m_pasteboard.read()); });
    // Hands over the premise as typed, untrimmed. The button's own text is not touched here: it
    // follows when the library's signals run refresh.
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_context.sparks->save(m_context.draft->premise()); });

    connect(draft, &StoryDraft::premiseChanged, this, &PremiseBlock::refresh);
    connect(draft, &StoryDraft::lockedChanged, this, &PremiseBlock::refresh);
    connect(m_context.store, &StoryStore::draftingFieldsChanged, this, &PremiseBlock::refresh);
    // The saved state can change while the premise stays the same, so the library's signals must
    // rerun the contains() check too.
    connect(m_context.sparks, &SparkLibrary::personalChanged, this, &PremiseBlock::refresh);
    connect(m_context.sparks, &SparkLibrary::offeredChanged, this, &PremiseBlock::refresh);
    refresh();
}

QWidget* PremiseBlock::focusTarget() const { return m_field->entry(); }

QString PremiseBlock::pasteNotice() const { return m_notice->text(); }

void PremiseBlock::pasteNotes(const QStringList& items)
{
    // Only the first item counts: a blank one fails the paste whatever follows.
    if (!items.isEmpty() && !items.front().trimmed().isEmpty()) {
        // Trimming only tests for blankness; the draft receives the item as copied. For example,
        // {"  ", "A lost ship"} leaves the draft alone, while {"A lost ship", "more"} uses the
        // first text. The draft is edited before changed(), so that the copy saved there holds the
        // paste.
        m_context.draft->usePastedNotes(items.front());
        m_context.changed();
        m_notice->setText(tr("Pasted into your story idea."));
    } else {
        m_notice->setText(tr("Copy your story notes first."));
    }
    m_notice->show();
}

void PremiseBlock::refresh()
{
    const QString& premise = m_context.draft->premise();
    showText(m_field, premise);
    followFieldState(m_field, DraftField::premise, m_context);
    const bool blank = premise.trimmed().isEmpty();
    m_paste->setAccessibleName(blank ? tr("Use pasted story notes as the premise")
                                     : tr("Replace the premise with pasted story notes"));
    const bool saved = m_context.sparks->contains(premise);
    m_save->setText(saved ? tr("Saved") : tr("Save this idea"));
    m_save->setAccessibleName(saved ? tr("Idea saved") : tr("Save this idea"));
    // Saving is offered only for a premise that has text and is not in the library yet: "  " is
    // blank and keeps the button off, a saved premise turns it off and reads "Saved", and an edit
    // that contains() no longer finds turns it on again.
    m_save->setEnabled(!blank && !saved);
}
