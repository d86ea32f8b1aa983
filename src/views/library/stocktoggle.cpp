/*
 * Draws a capsule button whose icon, word, spoken name and effect all come from one function of
 * the current darkness. A click only hands the offered stock to Appearance. The button's own text,
 * tooltip and size follow when Theme reports a change, and painting asks Theme again.
 */
#include "library/stocktoggle.h"

#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>

namespace {

QFont wordFont()
{
    return Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.3);
}

} // namespace

StockToggle::Look StockToggle::look(bool dark)
{
    const QString offered = dark ? QStringLiteral("Light") : QStringLiteral("Dark");
    return {.symbol = dark ? QStringLiteral("sun.max") : QStringLiteral("moon"),
            .word = offered.toUpper(),
            .spoken = QStringLiteral("Switch to ") + offered.toLower() + QStringLiteral(" theme"),
            .chooses = dark ? Appearance::Stock::light : Appearance::Stock::dark};
}

StockToggle::StockToggle(Appearance& appearance, QWidget* parent) : QAbstractButton(parent), m_appearance(appearance)
{
    setObjectName(QStringLiteral("library.stockToggle"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The look is worked out at the click, not when the button is made, so the choice is the
    // opposite of the scheme in force at that moment.
    connect(this, &QAbstractButton::clicked, this, [this] { m_appearance.use(look(Theme::instance().isDark()).chooses); });
    connect(&Theme::instance(), &Theme::changed, this, &StockToggle::follow);
    follow();
}

void StockToggle::follow()
{
    const Look now = look(Theme::instance().isDark());
    // sizeHint measures this text, so it is set before updateGeometry asks the layout to measure
    // again.
    setText(now.word);
    setAccessibleName(now.spoken);
    setToolTip(Kit::plainToolTip(now.spoken));
    updateGeometry();
    update();
}

QSize StockToggle::sizeHint() const
{
    const int word = QFontMetrics(wordFont()).horizontalAdvance(text());
    // Left margin 9, icon 11, gap 5, the word, right margin 9. paintEvent uses the same figures,
    // its 25 being 9 + 11 + 5, so change them together.
    return {9 + 11 + 5 + word + 9, 22};
}

void StockToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    const Look now = look(dark);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::strokeRounded(p, r, r.height() / 2, Ink::hairlineLit.resolve(dark));
    const QColor ink = Ink::muted.resolve(dark);
    Symbols::paint(&p, QRectF(9, (height() - 11) / 2.0, 11, 11), now.symbol, ink);
    p.setFont(wordFont());
    p.setPen(ink);
    p.drawText(QRectF(9 + 11 + 5, 0, width() - 25, height()), Qt::AlignLeft | Qt::AlignVCenter, now.word);
}
