/*
 * Builds the card for one plan from the top down: name and price on a line, tagline, one
 * FeatureRow for each feature, then the buying button. The arguments are read once, in the
 * constructor, so a change of state needs a new card. A click goes straight to the caller's
 * callback; the card itself opens no checkout.
 */
#include "account/plancard.h"

#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Side of the check mark, used both to paint it and to reserve its room beside the text.
constexpr int kSymbolSize = 12;

} // namespace

QString PlanCard::priceLine(const AccountBilling::Plan& plan)
{
    const QString interval = plan.interval == QLatin1String("month") ? QStringLiteral("a month") : plan.interval;
    return plan.priceText() + QLatin1Char(' ') + interval;
}

PlanCard::PlanCard(const AccountBilling::Plan& plan, Args args, QWidget* parent)
    : Panel(14, plan.highlight ? Tint::info.withOpacity(0.08) : Ink::raised, nullptr, parent)
{
    QVBoxLayout* column = contentLayout();
    column->setSpacing(9);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* name = new InkLabel(plan.name, Fonts::prose(TypeScale::reading, Fonts::Weight::semibold),
                              Ink::prose, this);
    // Name and price differ in font and size, so they are aligned on their baselines, not their
    // centres.
    top->addWidget(name, 0, Qt::AlignBaseline);
    top->addSpacing(Spacing::group);
    top->addStretch(1);
    auto* price = new InkLabel(priceLine(plan), Fonts::mono(12.5), Ink::proseDim, this);
    top->addWidget(price, 0, Qt::AlignBaseline);
    column->addLayout(top);

    column->addWidget(wrapped(new InkLabel(plan.tagline, Fonts::ui(12.5), Ink::muted, this)));
    for (const QString& feature : plan.features)
        column->addWidget(new FeatureRow(feature, this));

    const QString title = args.opening ? QStringLiteral("Opening…") : QStringLiteral("Choose ") + plan.name;
    const EmberButtonStyle style = plan.highlight ? EmberButtonStyle{.tint = std::nullopt, .filled = true}
                                                  : EmberButtonStyle{.tint = Ink::proseDim, .filled = false};
    m_button = new EmberButton(title, style, this);
    m_button->setObjectName(QStringLiteral("account.plan.") + plan.id);
    m_button->setAccessibleName(title);
    // Only disabled greys the button; opening changes just its words, so a caller that wants both
    // sets both.
    m_button->setEnabled(!args.disabled);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    connect(m_button, &QAbstractButton::clicked, this, [choose = std::move(args.choose)] {
        if (choose)
            choose();
    });
}

FeatureRow::FeatureRow(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    // The mark has no widget of its own: 12 for it and 6 of gap leave 18 free at the left for
    // paintEvent().
    row->setContentsMargins(kSymbolSize + 6, 0, 0, 0);
    row->setSpacing(0);
    auto* label = wrapped(new InkLabel(text, Fonts::ui(TypeScale::note), Ink::proseDim, this));
    row->addWidget(label, 1);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FeatureRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(Fonts::ui(TypeScale::note));
    const qreal top = (metrics.height() - kSymbolSize) / 2.0;
    Symbols::paint(&p, QRectF(0, top, kSymbolSize, kSymbolSize), QStringLiteral("checkmark"), Ink::proseDim.resolve());
}
