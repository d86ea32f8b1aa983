/*
 * Builds one rounded row for a suggested character: the name over an optional role on the left,
 * the add and dismiss buttons on the right. The texts are set once from the seed in the
 * constructor and the row does not follow later changes to it. Each button runs the callback
 * handed in, and the backing is painted in the current theme's colour.
 */
#include "studio/suggestedcompanionrow.h"

#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "spacing.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QString SuggestedCompanionRow::shownName(const QString& name)
{
    return name.isEmpty() ? tr("Unnamed") : name;
}

SuggestedCompanionRow::SuggestedCompanionRow(const Domain::CharacterSeed& seed, std::function<void()> onAdd,
                                             std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
{
    // One resolved name serves the label and both buttons, so an empty seed name gives "Add
    // Unnamed" and "Dismiss Unnamed" in English.
    const QString name = shownName(seed.name);
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* text = new QWidget(this);
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(Spacing::hair);
    m_name =
        new InkLabel(name, Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose, text);
    // The label's own width is ignored, so a long name can't push the buttons out of the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(m_name);
    if (!seed.role.isEmpty()) {
        m_role = new InkLabel(seed.role, Fonts::ui(TypeScale::caption), Ink::muted, text);
        m_role->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(m_role);
    }

    m_add = new GlyphButton(QStringLiteral("plus.circle"), tr("Add ") + name, std::nullopt, Ink::proseDim, this);
    m_dismiss = new GlyphButton(QStringLiteral("xmark.circle"), tr("Dismiss ") + name, std::nullopt, Ink::muted, this);
    // The callback may be empty; the button then does nothing.
    connect(m_add, &GlyphButton::triggered, this, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    connect(m_dismiss, &GlyphButton::triggered, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(Spacing::item);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);

    // The colour is resolved at paint time, so a repaint is enough to take on a new theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SuggestedCompanionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(shape, Ink::raised.resolve());
}
