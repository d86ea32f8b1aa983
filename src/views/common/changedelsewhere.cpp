/*
 * Lays out a note, a read-only text, and a row with a button and a hint. The block's own hidden
 * state is the only record of whether there is another text: `setOther` shows or hides it and
 * `other` reads it back. Pressing the button only emits `taken`; replacing the reader's text is
 * left to whoever listens.
 */
#include "common/changedelsewhere.h"

#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ChangedElsewhere::ChangedElsewhere(Args args, QWidget* parent) : QWidget(parent)
{
    setObjectName(args.identifier);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    auto* line = new InkLabel(args.line, Fonts::ui(TypeScale::note), Tint::danger, this);
    line->setWordWrap(true);
    column->addWidget(line);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(args.identifier + QStringLiteral(".text"));
    m_text->setReadOnly(true);
    m_text->setTabChangesFocus(true);
    m_text->setFont(Fonts::prose(TypeScale::body));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setMaximumHeight(140);
    m_text->setAccessibleName(args.textName);
    outlineField(m_text);
    column->addWidget(m_text);
    auto* choices = new QHBoxLayout;
    m_take = EmberButton::quiet(args.take, this);
    m_take->setObjectName(args.identifier + QStringLiteral(".take"));
    choices->addWidget(m_take);
    choices->addWidget(new InkLabel(args.keep, Fonts::ui(TypeScale::note), Ink::muted, this));
    choices->addStretch(1);
    column->addLayout(choices);
    connect(m_take, &QAbstractButton::clicked, this, &ChangedElsewhere::taken);
    hide();
}

void ChangedElsewhere::setOther(const std::optional<QString>& text)
{
    // No text also empties the field, so an earlier text does not linger in the hidden block.
    m_text->setPlainText(text.value_or(QString()));
    setVisible(text.has_value());
}

std::optional<QString> ChangedElsewhere::other() const
{
    // `isHidden` rather than `!isVisible`: a block set to show inside a parent not yet on screen
    // still gives its text.
    if (isHidden())
        return std::nullopt;
    return m_text->toPlainText();
}
