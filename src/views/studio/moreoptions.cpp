/*
 * Lays out the optional part of the studio as five collapsible sections whose contents are built
 * only when first needed. The constructor registers each section through group(), which keeps an
 * empty body and a factory for its block. made() runs that factory on the first opening or the
 * first accessor call, and hands back the same block from then on. Sections are known by their
 * position in m_blocks, so the order of the group() calls and the numbers in the accessors must
 * agree.
 */
#include "studio/moreoptions.h"

#include "disclosure.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/characterdetailsblock.h"
#include "studio/companionblock.h"
#include "studio/notesblock.h"
#include "studio/storyblock.h"
#include "studio/tellingblock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace {

// The block's title, which assistive technology reads as a heading.
class MoreOptionsHeading final : public InkLabel {
    Q_OBJECT
public:
    MoreOptionsHeading(const QString& text, QWidget* parent)
        : InkLabel(text, Fonts::prose(TypeScale::heading, Fonts::Weight::semibold), Ink::prose,
                   parent)
    {
        // A function static, so the factory is installed once, with the first heading, however
        // many are made.
        static const bool factory = [] {
            QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
                // The text must match the class name that Q_OBJECT records: rename the class alone
                // and the heading role is lost.
                if (className == QLatin1String("MoreOptionsHeading") && object && object->isWidgetType())
                    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
                // Null leaves other classes to the remaining factories.
                return nullptr;
            });
            return true;
        }();
        Q_UNUSED(factory);
        setAccessibleName(text);
    }
};

} // namespace

MoreOptions::MoreOptions(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("create.moreOptions"));
    m_heading = new MoreOptionsHeading(tr("More options"), this);
    m_line = wrapped(new InkLabel(tr("All optional. Anything left blank gets filled in."),
                                  Fonts::ui(TypeScale::note), Ink::muted, this));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::group);
    column->addWidget(new Rule(0, this));
    column->addWidget(m_heading);
    column->addWidget(m_line);
    // The voice button always means the protagonist the draft holds now.
    group(QStringLiteral("Your character"), tr("age, looks, history, voice"), [context = m_context](QWidget* body) {
        return new CharacterDetailsBlock(
            context,
            [context] {
                // With no callback in the context, the request does nothing.
                if (context.pickVoice)
                    context.pickVoice(context.draft->protagonist());
            },
            body);
    });
    group(QStringLiteral("The story"), tr("title, setting, place, tone, opening"),
          [context = m_context](QWidget* body) { return new StoryBlock(context, body); });
    group(QStringLiteral("Companions"), tr("people who travel with you"),
          [context = m_context](QWidget* body) { return new CompanionBlock(context, body); });
    group(QStringLiteral("Notes for the writer"), tr("style, limits, what to emphasize"),
          [context = m_context](QWidget* body) { return new NotesBlock(context, body); });
    group(QStringLiteral("Style"), tr("control, rules, intensity, length"),
          [context = m_context](QWidget* body) { return new TellingBlock(context, body); });
}

// The cast is unchecked and holds only while section 0 is the one registered with this block type.
// Asking builds the block even if its section is still closed.
CharacterDetailsBlock* MoreOptions::characterDetails() { return static_cast<CharacterDetailsBlock*>(made(0)); }
StoryBlock* MoreOptions::storyBlock() { return static_cast<StoryBlock*>(made(1)); }
CompanionBlock* MoreOptions::companions() { return static_cast<CompanionBlock*>(made(2)); }
NotesBlock* MoreOptions::notes() { return static_cast<NotesBlock*>(made(3)); }
TellingBlock* MoreOptions::telling() { return static_cast<TellingBlock*>(made(4)); }

QWidget* MoreOptions::made(int section)
{
    // This reference points into m_blocks, so a factory must not register further sections while
    // it runs.
    Pending& pending = m_blocks[section];
    if (pending.block)
        return pending.block;
    pending.block = pending.make(pending.body);
    pending.body->layout()->addWidget(pending.block);
    // Made into a body already shown, the block shows at once, not on the
    // next turn of the event loop.
    pending.block->show();
    // Tab goes through the sections as they are laid out: a section's
    // controls right after its header, whenever they were made.
    Kit::orderTabsByLayout(this);
    return pending.block;
}

void MoreOptions::group(const QString& label, const QString& summary, std::function<QWidget*(QWidget* body)> make)
{
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::group);

    auto* body = new QWidget(box);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 4, 0, 0);
    bodyLayout->setSpacing(0);

    // Closed until the reader opens it: a fill writing into it keeps it closed.
    // The identifier is the label as shown, spaces kept.
    auto* section = new Disclosure(label, summary, false, body, box);
    // The label serves as the identifier too, as in "create.more.Companions", so rewording it
    // renames the object.
    section->setObjectName(QStringLiteral("create.more.") + label);
    // Taken before the append, so it is the new entry's own position: 0 for the first call, 4 for
    // the fifth.
    const int index = int(m_blocks.size());
    m_blocks.append({.body = body, .make = std::move(make)});
    // The index is captured, not the entry, since later appends may move the entries. Closing
    // keeps the block and what it holds.
    connect(section, &Disclosure::openChanged, this, [this, index](bool open) {
        if (open)
            made(index);
    });
    m_sections.append(section);
    stack->addWidget(section);
    stack->addWidget(new Rule(0, box));
    // Relies on the constructor having given this widget its QVBoxLayout before the first group()
    // call.
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
}

#include "moreoptions.moc"
