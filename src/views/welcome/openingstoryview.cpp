#include "welcome/openingstoryview.h"

#include "common/inklabel.h"
#include "fonts.h"
#include "kit.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class SmallSpinner final : public QWidget {
public:
    explicit SmallSpinner(QWidget* parent) : QWidget(parent), m_ticker(this)
    {
        setFixedSize(16, 16);
        m_ticker.setSpinning(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Kit::paintSpinner(p, QRectF(rect()).adjusted(1, 1, -1, -1), Ink::muted.resolve());
    }

private:
    SpinTicker m_ticker;
};

} // namespace

OpeningStoryView::OpeningStoryView(QWidget* parent) : PageBackground(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new SmallSpinner(this), 0, Qt::AlignHCenter);
    column->addWidget(inkLabel(QStringLiteral("Opening"), Ink::muted, Fonts::ui(12), this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}
