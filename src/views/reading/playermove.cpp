/*
 * Shows a player's action as a labelled block of words with a thin rule beside it, or as a centred
 * ornament when there is nothing to label. shown() reduces the action to a plain value, and the
 * body is rebuilt from it when that value changes. The rule is painted on the outer widget from
 * the same value, so body and rule stay in step.
 */
#include "playermove.h"

#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "prose.h"
#include "proseview.h"
#include "modestyle.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"

#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

PlayerMove::Shown PlayerMove::shown(const Domain::PlayerAction& action)
{
    // An action without a mode or without text gives a default Shown; the mode is read only past
    // this check.
    if (!action.mode || action.text.isEmpty())
        return {};
    const ModeStyle style = ModeStyle::of(*action.mode);
    return {.labelled = true,
            .word = style.word,
            .color = style.color,
            .text = action.text,
            .accessibleName = style.word + QStringLiteral(": ") + action.text};
}

PlayerMove::PlayerMove(const Domain::PlayerAction& action, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // rebuild() reads m_shown and adds to the layout, so both must be in place first.
    m_shown = shown(action);
    rebuild();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PlayerMove::setAction(const Domain::PlayerAction& action)
{
    Shown next = shown(action);
    // Compares what would be shown, so an action that looks the same keeps its widgets.
    if (next == m_shown)
        return;
    m_shown = std::move(next);
    rebuild();
}

void PlayerMove::rebuild()
{
    // Deleting the body takes its labels and words with it, and Qt removes it from the outer
    // layout.
    delete m_body;
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    if (m_shown.labelled) {
        // Room for the rule at the leading edge, and 2 above and below.
        column->setContentsMargins(12, 2, 0, 2);
        column->setSpacing(Spacing::tight);
        column->addWidget(new SectionLabel(m_shown.word, m_shown.color, m_body));
        QFont font = Fonts::ui(TypeScale::emphasis);
        font.setItalic(true);
        // The reader's words wrap over as many lines as they need, however
        // many (a pasted page): the column scrolls them, never a box of
        // their own. Long words are laid out as passage prose is.
        auto* words = new ProseView(TypeScale::emphasis, Ink::proseDim, m_body);
        words->setObjectName(QStringLiteral("passage.move"));
        QTextDocument* document = words->document();
        document->setDefaultFont(font);
        QTextCursor all(document);
        all.select(QTextCursor::Document);
        // Only the line height is set, to 100 percent; merging leaves the other block properties
        // alone.
        QTextBlockFormat single;
        single.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(single);
        // Verbatim: a move's asterisks are the reader's own, never emphasis.
        Prose::fill(document, {Prose::Run{.text = m_shown.text}});
        // The words carry their text alone; the move as a whole is named with the mode's word in
        // front.
        words->setAccessibleName(m_shown.text);
        column->addWidget(words);
        setAccessibleName(m_shown.accessibleName);
    } else {
        column->setContentsMargins(0, 0, 0, 0);
        auto* dots = new InkLabel(ornament, Fonts::tracked(Fonts::ui(TypeScale::note), 2),
                                  Ink::faint, m_body);
        dots->setAlignment(Qt::AlignCenter);
        column->addWidget(dots);
        // Clears the name a labelled move may have left when setAction turns it into the ornament.
        setAccessibleName(QString());
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    // The rule lies on this widget rather than the body, so it needs its own repaint.
    update();
}

void PlayerMove::paintEvent(QPaintEvent*)
{
    if (!m_shown.labelled)
        return;
    QPainter painter(this);
    // One pixel wide, inset by 2 at both ends to match the column's margins: a height of 40 gives
    // a rule of 36. The colour is resolved at each paint, which is why a theme change needs only
    // an update.
    painter.fillRect(QRectF(0, 2, 1, height() - 4), Kit::withOpacity(m_shown.color.resolve(), 0.6));
}
