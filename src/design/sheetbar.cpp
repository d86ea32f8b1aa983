#include "sheetbar.h"

#include "clickguard.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "spacing.h"
#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

QHBoxLayout* sideRow(QWidget* side)
{
    auto* row = new QHBoxLayout(side);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::item);
    return row;
}

} // namespace

SheetBar::SheetBar(SheetBarArgs args, QWidget* parent)
    : QWidget(parent),
      m_title(new InkLabel(args.title, Fonts::ui(TypeScale::lead, Fonts::Weight::semibold),
                           Ink::prose, this)),
      m_leadingSide(new QWidget(this)), m_trailingSide(new QWidget(this)),
      m_leadingRow(sideRow(m_leadingSide)), m_trailingRow(sideRow(m_trailingSide))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title->setAlignment(Qt::AlignCenter);
    // A long title gives way to the buttons rather than pushing them out.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(Spacing::group);
    row->addWidget(m_leadingSide);
    row->addWidget(m_title, 1);
    row->addWidget(m_trailingSide);
    if (args.leading) {
        m_leading =
            new EmberButton(*args.leading, {.tint = Ink::proseDim, .filled = false}, m_leadingSide);
        m_leadingRow->addWidget(m_leading);
    }
    m_leadingRow->addStretch(1);
    m_trailingRow->addStretch(1);
    if (args.primary) {
        m_primary =
            new EmberButton(*args.primary, {.tint = std::nullopt, .filled = true}, m_trailingSide);
        m_trailingRow->addWidget(m_primary);
        // Return on the leaving button is the sheet's default, never a
        // Cancel that drops the reader's changes.
        if (m_leading)
            m_leading->installEventFilter(this);
    }
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    balance();
}

void SheetBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void SheetBar::addLeading(QWidget* control)
{
    control->setParent(m_leadingSide);
    m_leadingRow->insertWidget(m_leadingRow->count() - 1, control);
    balance();
}

void SheetBar::addTrailing(QWidget* control)
{
    control->setParent(m_trailingSide);
    m_trailingRow->insertWidget(m_primary ? m_trailingRow->count() - 1 : m_trailingRow->count(),
                                control);
    balance();
}

void SheetBar::balance()
{
    // Both sides as wide as the wider one, so the title sits in the middle
    // of the bar whatever stands beside it.
    // (The rows' own hints do not depend on these minimums, so setting them
    // settles at once.)
    const int side = qMax(m_leadingRow->sizeHint().width(), m_trailingRow->sizeHint().width());
    if (m_leadingSide->minimumWidth() != side)
        m_leadingSide->setMinimumWidth(side);
    if (m_trailingSide->minimumWidth() != side)
        m_trailingSide->setMinimumWidth(side);
}

bool SheetBar::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        balance();
    else if (event->type() == QEvent::Show)
        watchWindow();
    return QWidget::event(event);
}

void SheetBar::watchWindow()
{
    QWidget* sheet = window();
    if (!m_primary || sheet == this || sheet == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = sheet;
    sheet->installEventFilter(this);
}

bool SheetBar::eventFilter(QObject* watched, QEvent* event)
{
    const bool leading = watched == m_leading && m_leading;
    if (!leading && watched != m_watched)
        return false;
    if (event->type() != QEvent::KeyPress && !(leading && event->type() == QEvent::KeyRelease))
        return false;
    // Only what the focused control and everything around it left unhandled
    // arrives from the window; the leaving button hands it on before it
    // would press itself.
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
        return false;
    if (event->type() == QEvent::KeyRelease)
        return true;
    if (!m_primary || !m_primary->isVisible() || !m_primary->isEnabled() || m_primary->isBusy() ||
        !ClickGuard::acceptsKey(m_primary, key->timestamp()))
        return leading;
    m_primary->click();
    return true;
}

void SheetBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
    p.fillRect(QRectF(0, barHeight - 1, width(), 1), Ink::hairline.resolve());
}
