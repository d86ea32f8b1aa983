#include "studio/moreoptions.h"

#include "disclosure.h"
#include "fonts.h"
#include "inklabel.h"
#include "smallcontrols.h"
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
        : InkLabel(text, Fonts::prose(17, Fonts::Weight::semibold), Ink::prose, parent)
    {
        static const bool factory = [] {
            QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className == QLatin1String("MoreOptionsHeading") && object && object->isWidgetType())
                    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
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
    // The voice button always means the protagonist the draft holds now.
    m_character = new CharacterDetailsBlock(
        m_context,
        [context = m_context] {
            if (context.pickVoice)
                context.pickVoice(context.draft->protagonist());
        },
        this);
    m_story = new StoryBlock(m_context, this);
    m_companions = new CompanionBlock(m_context, this);
    m_notes = new NotesBlock(m_context, this);
    m_telling = new TellingBlock(m_context, this);

    m_heading = new MoreOptionsHeading(tr("More options"), this);
    m_line = wrapped(new InkLabel(tr("All optional. Anything left blank gets filled in."), Fonts::ui(12), Ink::muted,
                                  this));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new Rule(0, this));
    column->addWidget(m_heading);
    column->addWidget(m_line);
    group(QStringLiteral("Your character"), tr("age, looks, history, voice"), m_character);
    group(QStringLiteral("The story"), tr("title, setting, place, tone, opening"), m_story);
    group(QStringLiteral("Companions"), tr("people who travel with you"), m_companions);
    group(QStringLiteral("Notes for the writer"), tr("style, limits, what to emphasize"), m_notes);
    group(QStringLiteral("Style"), tr("control, rules, intensity, length"), m_telling);
}

void MoreOptions::group(const QString& label, const QString& summary, QWidget* content)
{
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* body = new QWidget(box);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 4, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(content);

    // Closed until the reader opens it: a fill writing into it keeps it closed.
    // The identifier is the label as shown, spaces kept.
    auto* section = new Disclosure(label, summary, false, body, box);
    section->setObjectName(QStringLiteral("create.more.") + label);
    m_sections.append(section);
    stack->addWidget(section);
    stack->addWidget(new Rule(0, box));
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
}

#include "moreoptions.moc"
