/*
 * Builds a spinner beside two lines of text and paints the rounded card they sit on. The children
 * draw themselves over what paintEvent lays down, and the row layout supplies the size that
 * sizeHint adjusts.
 */
#include "signinprogressview.h"

#include "inklabel.h"
#include "common/smallspinner.h"
#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "spacing.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SignInProgressView::SignInProgressView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signin.rootProgress"));
    setAccessibleName(QStringLiteral("Signing in. Loading your library."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(Spacing::group);
    auto* spinner = new SmallSpinner(Ink::muted, this);
    row->addWidget(spinner);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::hair);
    auto* first = new InkLabel(QStringLiteral("Signing in…"),
                               Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose, this);
    auto* second = new InkLabel(QStringLiteral("Loading your library."), Fonts::ui(TypeScale::note),
                                Ink::muted, this);
    lines->addWidget(first);
    lines->addWidget(second);
    row->addLayout(lines);
    // Takes up the spare width, so the spinner and text stay together at the left of a wide card.
    row->addStretch(1);
    // One element for assistive technologies: the parts are not read on their own.
    for (QWidget* part : {static_cast<QWidget*>(spinner), static_cast<QWidget*>(first), static_cast<QWidget*>(second)})
        part->setAccessibleName(QString());
    // Colours are resolved at each paint, so a repaint is enough to pick up the new theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize SignInProgressView::sizeHint() const
{
    // The layout's height counts only from 64 up: a hint of 58 becomes 64, while 78 stays.
    return {QWidget::sizeHint().width(), qMax(QWidget::sizeHint().height(), 64)};
}

void SignInProgressView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so a one-pixel outline falls on whole pixels instead of being
    // clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::fillRounded(p, r, 10, Ink::surface.resolve());
    Kit::strokeRounded(p, r, 10, Tint::info.withOpacity(0.35).resolve());
}
