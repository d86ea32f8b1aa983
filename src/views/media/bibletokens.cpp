/*
 * Edits a working copy of a token list beside the saved one and enables Save by comparing the two.
 * The editor's changes flow into m_working, the first show and setSaved can load the saved list
 * into it, and each path ends in refresh. Save passes the copy to the callback and leaves m_tokens
 * alone, so the list counts as changed until the owner reports the new one through setSaved.
 */
#include "bibletokens.h"

#include "emberbutton.h"
#include "fonts.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "tokeneditor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BibleTokens::BibleTokens(Args args, QWidget* parent)
    : QWidget(parent), m_label(std::move(args.label)), m_tokens(std::move(args.tokens)), m_isBusy(args.isBusy),
      m_onChange(std::move(args.onChange))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    auto* header = new QWidget(this);
    header->setFixedHeight(32);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::item);
    row->addWidget(new SectionLabel(m_label, Ink::muted, header));
    row->addStretch(1);
    row->addSpacing(Spacing::snug);
    // The kit's button in the accent; it reads disabled until the list changes.
    m_save = new EmberButton(QStringLiteral("Save"), {.tint = std::nullopt, .filled = false}, header);
    m_save->setAccessibleName(QStringLiteral("Save ") + m_label.toLower());
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_onChange)
            m_onChange(m_working);
    });
    row->addWidget(m_save);
    column->addWidget(header);
    m_editor = new TokenEditor(m_label, args.prompt, false, {}, this);
    // Connected after m_save exists, because refresh uses the button.
    connect(m_editor, &TokenEditor::tokensChanged, this, [this](const QStringList& tokens) {
        m_working = tokens;
        refresh();
    });
    column->addWidget(m_editor);
    connect(&Theme::instance(), &Theme::changed, this, &BibleTokens::refresh);
    refresh();
}

void BibleTokens::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show loads the saved list. Hiding and showing again keeps unsaved edits.
    if (!m_loaded) {
        m_loaded = true;
        setWorking(m_tokens);
    }
}

void BibleTokens::setSaved(const QStringList& tokens, bool isBusy)
{
    // The sheet calls on every change of the story or a bible; only a saved
    // list that itself changed may replace the working copy.
    const bool newList = tokens != m_tokens;
    // newList is worked out before this assignment, as the two lists would be equal after it.
    m_tokens = tokens;
    m_isBusy = isBusy;
    // With a saved and a, b in the copy, another call with a keeps the b. A call with c while idle
    // replaces the copy with c. Before the first show nothing is loaded, since showEvent will take
    // the latest m_tokens.
    if (newList && m_loaded && m_working != m_tokens && !m_isBusy)
        setWorking(m_tokens);
    refresh();
}

void BibleTokens::setWorking(const QStringList& working)
{
    m_working = working;
    m_editor->setTokens(working);
    refresh();
}

void BibleTokens::refresh()
{
    const bool changed = isChanged();
    // Order counts in the comparison, so moving a token is a change, and undoing an edit by hand
    // disables Save again.
    m_save->setEnabled(changed && !m_isBusy);
}
