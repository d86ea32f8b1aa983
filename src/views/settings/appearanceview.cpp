/*
 * Builds and paints the colour-scheme and accent controls, with the Appearance model as the one
 * place where the choice is held. Clicking a card, a dot or Reset, or accepting a colour in the
 * dialog, calls the model and leaves the marks alone. The model's change signals then run refresh,
 * which rereads the model and sets the marks, the Reset button and the accent line. Colours are
 * resolved as each widget paints, or again on Theme::changed for labels, whose palette would
 * otherwise keep the old theme's colour. The model is held by reference, so it must outlive the
 * view.
 */
#include "settings/appearanceview.h"

#include "choicegroup.h"
#include "fonts.h"
#include "kit.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"
#include "wraprow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Fixed values, so each miniature page looks the same whichever theme is active; only the accent
// line drawn on it follows the theme.
constexpr quint32 lightPaper = 0xF4EFE6, lightInk = 0x1B1813, darkPaper = 0x08070B, darkInk = 0xF3EBE1;

// A palette stores a finished colour, so the label resolves Ink::muted again on each theme change.
// The label is also the connection's context, which ends the connection when the label is
// destroyed.
QLabel* mutedText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::ui(11.5));
    const auto restyle = [label] {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Ink::muted.resolve());
        label->setPalette(p);
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, label, restyle);
    return label;
}

// The plain "Reset" text button of the accent heading.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setFont(Fonts::tracked(Fonts::ui(TypeScale::fine, Fonts::Weight::semibold), 1.2));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // Measures the capitals that paintEvent draws, not the text as given, since capitals are
        // usually wider. The extra 4 leaves 2 pixels on each side of the centred text.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text().toUpper()) + 4, 22};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Ink::muted.resolve());
        p.drawText(rect(), Qt::AlignCenter, text().toUpper());
    }
};

// The chosen-accent line: the accent's name in capitals, underlined in the accent.
class ChosenLine : public QWidget {
public:
    explicit ChosenLine(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(20);
        setFont(Fonts::tracked(Fonts::ui(TypeScale::fine, Fonts::Weight::semibold), 1.3));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Asks for a repaint but no new layout: the height is fixed and the width expands, so neither
    // depends on the text.
    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QString shown = m_text.toUpper();
        const QFontMetricsF fm(font());
        p.setFont(font());
        p.setPen(Ink::prose.resolve());
        // Centres the ascent and descent in the height. With height 20, ascent 10 and descent 2
        // the baseline is 14, so the text runs from 4 to 16 and the underline from 18 to 19.
        const qreal baseline = (height() + fm.ascent() - fm.descent()) / 2;
        p.drawText(QPointF(0, baseline), shown);
        const qreal textWidth = fm.horizontalAdvance(shown);
        p.fillRect(QRectF(0, baseline + fm.descent() + 3 - 1, textWidth, 1), Theme::instance().palette().base.resolve());
    }

private:
    QString m_text;
};

// The colour picker: a swatch of the current accent that opens the colour dialog.
class PickerWell : public QAbstractButton {
public:
    PickerWell(AppearanceView* view, Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), m_appearance(appearance)
    {
        setFixedSize(44, 24);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Custom accent"));
        connect(this, &QAbstractButton::clicked, this, [this, view] {
            // Opened without a nested event loop: the sheet may close while the
            // dialog is up, and a dialog on the stack would then be deleted twice.
            auto* dialog = new QColorDialog(colorFromHex(m_appearance.accentHex()), this);
            // No pointer to the dialog is kept, so it has to delete itself once closed; otherwise
            // each click would leave another one behind as a child of the well.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(QStringLiteral("Any other colour"));
            // This signal comes only when the dialog is accepted, so cancelling leaves the accent
            // as it was. With the view as context, nothing is delivered once the view is gone.
            connect(dialog, &QColorDialog::colorSelected, view, [view](const QColor& chosen) {
                if (chosen.isValid())
                    view->pickColour(chosen);
            });
            dialog->open();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The accent is read from the model at each paint, so a repaint is enough to show a new
        // one.
        Kit::fillRounded(p, rect(), 6, colorFromHex(m_appearance.accentHex()));
        Kit::strokeRounded(p, rect(), 6, Ink::hairlineLit.resolve());
    }

private:
    Appearance& m_appearance;
};

// Draws four text-like lines on a plain page. The system card calls it twice with the same tile,
// so the lines of both pages must fall in the same places.
void paintPage(QPainter& p, const QRectF& tile, quint32 paper, quint32 ink, const QColor& accent)
{
    p.fillRect(tile, colorFromHex(paper));
    const QRectF inner = tile.adjusted(10, 10, -10, -10);
    const QColor inkColor = colorFromHex(ink);
    const struct { QColor fill; qreal width; } lines[] = {
        {accent, 14},
        {Kit::withOpacity(inkColor, 0.75), inner.width()},
        {Kit::withOpacity(inkColor, 0.75), inner.width()},
        {Kit::withOpacity(inkColor, 0.4), 24},
    };
    // Each line is 2 high with a gap of 5. In a tile 50 high they start at 10, 17, 24 and 31, and
    // the last ends at 33, inside the lower margin at 40.
    qreal y = inner.top();
    for (const auto& line : lines) {
        Kit::fillRounded(p, QRectF(inner.left(), y, line.width, 2), 1, line.fill);
        y += 2 + 5;
    }
}

} // namespace

StockSwatch::StockSwatch(Appearance::Stock option, QWidget* parent)
    : QAbstractButton(parent), m_option(option)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(Appearance::title(option));
    // AppearanceView::refresh finds the chosen card by this name, so the prefix and raw value must
    // stay the same in both places.
    setObjectName(QStringLiteral("appearance.stock.") + Appearance::rawValue(option));
    setFont(Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.2));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// m_on drives the painting, while the checked state tells the button group and assistive tools.
// Both are set here because nextCheckState is empty and a click changes neither.
void StockSwatch::setOn(bool on)
{
    m_on = on;
    setChecked(on);
    update();
}

QString StockSwatch::symbol(Appearance::Stock option)
{
    switch (option) {
    case Appearance::Stock::system: return QStringLiteral("circle.lefthalf.filled");
    case Appearance::Stock::light: return QStringLiteral("sun.max");
    case Appearance::Stock::dark: return QStringLiteral("moon");
    }
    // Reached only by a value outside the three cases.
    return {};
}

QSize StockSwatch::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 14 is the caption's symbol, 10, and its gap, 4. A title 40 wide keeps the tile's 74,
    // while one 70 wide makes the card 84.
    return {qMax(74, fm.horizontalAdvance(Appearance::title(m_option).toUpper()) + 14), 50 + 8 + fm.height()};
}

void StockSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    const QColor accent = Theme::instance().palette().base.resolve(dark);
    // The card can be wider than its tile: at width 84 the tile starts at 5.
    const QRectF tile((width() - 74) / 2.0, 0, 74, 50);
    // The rounded clip must cover only the page. It is undone by the restore below, or the outline
    // would lose its outer edge and the caption would not show.
    p.save();
    p.setClipPath(Kit::rounded(tile, 8));
    switch (m_option) {
    case Appearance::Stock::light:
        paintPage(p, tile, lightPaper, lightInk, accent);
        break;
    case Appearance::Stock::dark:
        paintPage(p, tile, darkPaper, darkInk, accent);
        break;
    case Appearance::Stock::system:
        paintPage(p, tile, lightPaper, lightInk, accent);
        // The dark page is painted over the right half of the light one, from 37 to 74 when the
        // tile starts at 0. Intersecting keeps the rounded corners; replacing the clip would
        // square them off.
        p.setClipRect(QRectF(tile.right() - 37, tile.top(), 37, tile.height()), Qt::IntersectClip);
        paintPage(p, tile, darkPaper, darkInk, accent);
        break;
    }
    p.restore();
    if (m_on)
        Kit::strokeRounded(p, tile, 8, accent, 1.5);
    else
        Kit::strokeRounded(p, tile, 8, Ink::hairlineLit.resolve(dark));

    const QColor captionColor = m_on ? Ink::prose.resolve(dark) : Ink::muted.resolve(dark);
    const QString title = Appearance::title(m_option).toUpper();
    const QFontMetricsF fm(font());
    // Symbol, gap and title are centred as one block. At width 84 with a title 40 wide the total
    // is 54, so the symbol starts at 15 and the title at 29.
    const qreal total = 10 + 4 + fm.horizontalAdvance(title);
    const qreal x = (width() - total) / 2;
    const qreal y = tile.bottom() + 8;
    Symbols::paint(&p, QRectF(x, y + (fm.height() - 10) / 2, 10, 10), symbol(m_option), captionColor);
    p.setFont(font());
    p.setPen(captionColor);
    p.drawText(QRectF(x + 14, y, fm.horizontalAdvance(title) + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

// The palette is worked out once, as a dot's swatch never changes; its light or dark variant is
// picked at each paint.
AccentDot::AccentDot(const AccentSwatch& swatch, QWidget* parent)
    : QAbstractButton(parent), m_swatch(swatch), m_palette(Appearance::paletteFor(swatch.hex))
{
    setCheckable(true);
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(swatch.name);
    setToolTip(Kit::plainToolTip(swatch.name));
    setObjectName(QStringLiteral("appearance.accent.") + swatch.id);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AccentDot::setOn(bool on)
{
    m_on = on;
    setChecked(on);
    update();
}

// Limits clicks to a circle of radius 18 around the centre at 18, 18. The corner at 0, 0 gives 648
// against 324 and misses, while 18, 1 gives 289 and hits.
bool AccentDot::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 18 * 18;
}

void AccentDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    const QPointF c = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(m_palette.base.resolve(dark));
    p.drawEllipse(c, 12, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ink::hairlineLit.resolve(dark), 1));
    // A pen 1 wide at radius 11.5 covers 11 to 12, so the hairline stays on the dot's rim.
    p.drawEllipse(c, 11.5, 11.5);
    if (m_on) {
        p.setPen(QPen(Ink::prose.resolve(dark), 1.5));
        // Covers 14.75 to 16.25, which leaves a gap around the dot and stays inside the widget's
        // half width of 18.
        p.drawEllipse(c, 15.5, 15.5);
    }
}

QString AppearanceView::chosenText(quint32 hex)
{
    for (const AccentSwatch& s : Appearance::swatches())
        if (s.hex == hex)
            return s.name;
    // Six digits padded with zeros, then raised to capitals: 0xAB1 becomes #000AB1.
    return QStringLiteral("#%1").arg(hex, 6, 16, QLatin1Char('0')).toUpper();
}

QString AppearanceView::chosenSpoken(quint32 hex)
{
    for (const AccentSwatch& s : Appearance::swatches())
        if (s.hex == hex)
            return s.name;
    // Only a value that matches no swatch gets the prefix, as in "Custom accent, #000AB1"; a
    // swatch is spoken by its name alone.
    return QStringLiteral("Custom accent, ") + chosenText(hex);
}

QList<QList<AccentSwatch>> AppearanceView::shelves()
{
    const auto& all = Appearance::swatches();
    // mid stops at the end of the list, so eight swatches would give rows of five and three.
    // Swatches after the tenth would get no dot.
    return {all.mid(0, 5), all.mid(5, 5)};
}

AppearanceView::AppearanceView(Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_appearance(appearance)
{
    setWindowTitle(QStringLiteral("Appearance"));
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(18, 18, 18, 18);
    page->setSpacing(Spacing::section);

    // Theme section.
    auto* stock = new QVBoxLayout;
    stock->setSpacing(Spacing::row);
    stock->addWidget(new SectionLabel(QStringLiteral("Theme"), Ink::muted, content));
    stock->addWidget(mutedText(QStringLiteral("Choose light, dark, or your device's setting."), content));
    auto* cardsHost = new QWidget(content);
    auto* cards = new WrapRow(8, 8, cardsHost);
    // One choice each: the cards and the swatches are each one radio group.
    auto* cardGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, cardsHost);
    for (Appearance::Stock option : Appearance::allStocks()) {
        auto* card = new StockSwatch(option, cardsHost);
        // Only the model is told; the card's mark follows when the model's signal reaches refresh.
        connect(card, &QAbstractButton::clicked, this, [this, option] { m_appearance.use(option); });
        cards->addWidget(card);
        cardGroup->add(card);
        m_cards.append(card);
    }
    stock->addWidget(cardsHost);
    page->addLayout(stock);
    page->addWidget(new Rule(0, content));

    // Accent section.
    auto* accent = new QVBoxLayout;
    accent->setSpacing(Spacing::group);
    auto* heading = new QWidget(content);
    // As tall as the Reset button's size hint, so the rows below do not move when refresh hides or
    // shows the button.
    heading->setFixedHeight(22);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(Spacing::item);
    headingRow->addWidget(new SectionLabel(QStringLiteral("Accent"), Ink::muted, heading));
    headingRow->addStretch(1);
    m_reset = new TextButton(QStringLiteral("Reset"), heading);
    m_reset->setAccessibleName(QStringLiteral("Reset the accent"));
    m_reset->setObjectName(QStringLiteral("appearance.reset"));
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_appearance.useAccentHex(Appearance::defaultAccent); });
    headingRow->addWidget(m_reset);
    accent->addWidget(heading);
    accent->addWidget(mutedText(QStringLiteral("Used for buttons and highlights."), content));
    auto* shelvesColumn = new QVBoxLayout;
    shelvesColumn->setSpacing(Spacing::snug);
    // One group spans both rows, so the dots form a single choice.
    auto* dotGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, content);
    for (const auto& shelf : shelves()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Spacing::snug);
        for (const AccentSwatch& swatch : shelf) {
            auto* dot = new AccentDot(swatch, content);
            // Copied for the click handler, because the shelves list is a temporary that is gone
            // after the loop.
            const quint32 hex = swatch.hex;
            connect(dot, &QAbstractButton::clicked, this, [this, hex] { m_appearance.useAccentHex(hex); });
            row->addWidget(dot);
            dotGroup->add(dot);
            m_dots.append(dot);
        }
        row->addStretch(1);
        shelvesColumn->addLayout(row);
    }
    accent->addLayout(shelvesColumn);
    m_chosen = new ChosenLine(content);
    m_chosen->setObjectName(QStringLiteral("appearance.chosen"));
    accent->addWidget(m_chosen);
    accent->addWidget(new Rule(0, content));
    auto* picker = new QWidget(content);
    picker->setFixedHeight(32);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    auto* pickerLabel = new QLabel(QStringLiteral("Any other colour"), picker);
    pickerLabel->setTextFormat(Qt::PlainText);
    pickerLabel->setFont(Fonts::ui(12.5));
    const auto restyleLabel = [pickerLabel] {
        QPalette p = pickerLabel->palette();
        p.setColor(QPalette::WindowText, Ink::proseDim.resolve());
        pickerLabel->setPalette(p);
    };
    restyleLabel();
    connect(&Theme::instance(), &Theme::changed, pickerLabel, restyleLabel);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    auto* well = new PickerWell(this, m_appearance, picker);
    well->setObjectName(QStringLiteral("appearance.picker"));
    pickerRow->addWidget(well);
    accent->addWidget(picker);
    page->addLayout(accent);
    page->addStretch(1);

    m_pane = new ScrollPane(content, Clock::system(), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pane);
    setMinimumSize(460, 380);

    // All three signals lead to the same refresh. It rebuilds the marks from the model's current
    // values, so running it more than once for one change gives the same result.
    connect(&appearance, &Appearance::stockChanged, this, &AppearanceView::refresh);
    connect(&appearance, &Appearance::accentHexChanged, this, &AppearanceView::refresh);
    connect(&appearance, &Appearance::paletteChanged, this, &AppearanceView::refresh);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Must come last, since it uses the cards, the dots, the Reset button and the accent line made
    // above, and gives them their first state.
    refresh();
}

void AppearanceView::pickColour(const QColor& color)
{
    // When hexOf yields no value the accent stays as it is.
    if (const auto hex = Appearance::hexOf(color))
        m_appearance.useAccentHex(*hex);
}

void AppearanceView::refresh()
{
    for (StockSwatch* card : m_cards)
        card->setOn(card->objectName() == QStringLiteral("appearance.stock.") + Appearance::rawValue(m_appearance.stock()));
    for (AccentDot* dot : m_dots)
        dot->setOn(dot->swatch().hex == m_appearance.accentHex());
    m_reset->setVisible(m_appearance.accentHex() != Appearance::defaultAccent);
    // The header knows this member only as a QWidget, as ChosenLine is local to this file. The
    // cast holds because the constructor assigns nothing else to it.
    static_cast<ChosenLine*>(m_chosen)->setText(chosenText(m_appearance.accentHex()));
    m_chosen->setAccessibleName(chosenSpoken(m_appearance.accentHex()));
    update();
    m_chosen->update();
}

void AppearanceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
