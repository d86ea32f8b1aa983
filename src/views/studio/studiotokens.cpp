#include "studio/studiotokens.h"

#include "smallcontrols.h"
#include "spacing.h"
#include "studiofield.h"
#include "tokeneditor.h"

#include <QLineEdit>
#include <QVBoxLayout>

StudioTokens::StudioTokens(StudioTokensArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    const QString label = HostAPI::label(m_args.field);
    auto* header = new StudioFieldHeader(wire::rawValue(m_args.field), label, this);
    m_heading = header->heading();
    m_lock = header->lockToggle();
    m_sparkle = header->sparkleButton();
    // The header row carries the heading, so the editor shows none of its own.
    m_editor = new TokenEditor(label, m_args.prompt, false, m_args.tokens ? m_args.tokens() : QStringList(), this);
    m_editor->entry()->setAccessibleName(QStringLiteral("Add to ") + label);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(header);
    column->addWidget(m_editor);

    connect(m_lock, &QAbstractButton::clicked, this, &StudioTokens::lockClicked);
    connect(m_sparkle, &QAbstractButton::clicked, this, [this] {
        if (m_sparkle->isActive())
            emit generateClicked();
    });
    // Straight into the bound list; the recovery copy takes it with the next save.
    connect(m_editor, &TokenEditor::tokensChanged, this, [this](const QStringList& tokens) {
        if (m_args.setTokens)
            m_args.setTokens(tokens);
    });
}

void StudioTokens::setState(bool isLocked, bool isBusy)
{
    m_lock->setLocked(isLocked);
    m_sparkle->setBusy(isBusy);
    // Held or busy, this field is not written from its own button.
    m_sparkle->setActive(!isLocked);
}

void StudioTokens::refresh()
{
    if (m_args.tokens)
        m_editor->setTokens(m_args.tokens());
}
