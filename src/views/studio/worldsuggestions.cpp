/*
 * Offers ready texts as chips that write into a text owned elsewhere, reached through the
 * callbacks in m_args. setOptions() matches the chips to the options, shows or hides the block and
 * refreshes; choose() writes and refreshes. The class does not watch the text itself, so after an
 * edit made elsewhere refresh() has to be called for the chips to follow.
 */
#include "studio/worldsuggestions.h"
#include "choicegroup.h"

#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "wraprow.h"

#include <QVBoxLayout>

namespace {
constexpr const char* optionKey = "worldSuggestion";
} // namespace

// A block without a parent is left as it is, because show() would open it as a window of its own.
void showIf(QWidget* block, bool shown)
{
    if (!shown)
        block->hide();
    else if (block->parentWidget())
        block->show();
}

WorldSuggestions::WorldSuggestions(WorldSuggestionsArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    m_heading = new SectionLabel(m_args.label, Ink::muted, this);
    m_chipBox = new QWidget(this);
    new WrapRow(6, 6, m_chipBox);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(m_heading);
    column->addWidget(m_chipBox);
    hide();
}

void WorldSuggestions::setOptions(const QStringList& options)
{
    if (options != m_options) {
        // Chips are told apart by their text: a value offered again keeps its chip.
        QList<SelectChip*> spare = m_chips;
        QList<SelectChip*> chips;
        auto* flow = static_cast<WrapRow*>(m_chipBox->layout());
        // All chips leave the flow first, so adding them back below puts kept and new ones in the
        // order of the options.
        for (SelectChip* chip : std::as_const(m_chips))
            flow->removeWidget(chip);
        for (const QString& option : options) {
            const auto kept = std::find_if(spare.begin(), spare.end(),
                                           [&](SelectChip* chip) { return chip->property(optionKey).toString() == option; });
            SelectChip* chip = nullptr;
            if (kept != spare.end()) {
                chip = *kept;
                // Taking the chip out of the spares means a repeated option cannot claim it twice.
                // Going from A, B to B, C keeps B, builds C and leaves A as a spare to be removed.
                spare.erase(kept);
            } else {
                chip = new SelectChip({.title = option}, m_chipBox);
                chip->setProperty(optionKey, option);
                chip->setObjectName(m_args.identifierRoot + u'.' + option);
                connect(chip, &QAbstractButton::clicked, this, [this, option] { choose(option); });
            }
            flow->addWidget(chip);
            ChoiceGroup::within(m_chipBox, {.pick = ChoiceGroup::Pick::one})->add(chip);
            chips.append(chip);
        }
        for (SelectChip* chip : std::as_const(spare)) {
            // It may be the chip being pressed: it goes once the press is over.
            chip->setObjectName(QString());
            chip->hide();
            chip->deleteLater();
        }
        m_chips = chips;
        m_options = options;
    }
    showIf(this, !m_options.isEmpty());
    refresh();
}

void WorldSuggestions::refresh()
{
    const QString text = m_args.text ? m_args.text() : QString();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(isWritten(m_options.at(i), text));
}

void WorldSuggestions::choose(const QString& option)
{
    if (!m_args.setText)
        return;
    const QString text = m_args.text ? m_args.text() : QString();
    // No save here: the edit reaches the recovery copy with the next one.
    m_args.setText(isWritten(option, text) ? QString() : option);
    refresh();
}

bool WorldSuggestions::isWritten(const QString& option, const QString& text)
{
    // Spaces around the text and letter case do not count: " Noir " matches the option "noir",
    // while "noir city" does not.
    return text.trimmed().compare(option, Qt::CaseInsensitive) == 0;
}
