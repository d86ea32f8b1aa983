#include "studio/studiotokens.h"

#include "kit.h"
#include "smallcontrols.h"
#include "studiofield.h"
#include "tokeneditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

StudioTokens::StudioTokens(StudioTokensArgs args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    const QString label = HostAPI::label(m_args.field);
    const QString base = QStringLiteral("create.") + wire::rawValue(m_args.field);
    m_heading = new SectionLabel(label, Ink::muted, this);
    m_lock = new LockToggle(false, label, this);
    m_sparkle = new SparkleButton({.subject = label}, this);
    // The header row carries the heading, so the editor shows none of its own.
    m_editor = new TokenEditor(label, m_args.prompt, false, m_args.tokens ? m_args.tokens() : QStringList(), this);
    m_editor->entry()->setAccessibleName(QStringLiteral("Add to ") + label);
    Kit::identified(m_heading, base + QStringLiteral(".label"));
    Kit::identified(m_lock, base + QStringLiteral(".lock"));
    Kit::identified(m_sparkle, base + QStringLiteral(".write"));

    auto* header = new QWidget(this);
    header->setFixedHeight(26);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(2);
    headerRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    headerRow->addSpacing(6);
    headerRow->addStretch(1);
    headerRow->addWidget(m_lock);
    headerRow->addWidget(m_sparkle);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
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
