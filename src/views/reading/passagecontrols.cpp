#include "passagecontrols.h"

#include "theme.h"
#include "variantstepper.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// A 1 × 16 line centred in a 32-high frame, 4 on either side.
class StepperRule : public QWidget {
public:
    explicit StepperRule(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(9, 32);
        setAccessibleName(QString());
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(4, 8, 1, 16), Ink::hairlineLit.resolve());
    }
};

} // namespace

PassageControls::PassageControls(StoryStore& store, Args args, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("passage.controls"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(4);
    auto* controls = new QWidget(this);
    m_row = new WrapRow(4, 4, controls);
    line->addWidget(controls, 1);
    setMinimumHeight(34);
    setPassage(std::move(args));
}

PassageControls::~PassageControls()
{
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
    }
}

void PassageControls::setPassage(Args args)
{
    m_args = std::move(args);
    const bool steps = m_args.turn.variants.size() >= 2;
    if (steps && !m_stepper) {
        m_stepper = new VariantStepper(m_store, m_args.turn, m_args.variant.id,
                                       [this] { setComparing(PassageCompare{m_args.turn.id}); },
                                       m_row->parentWidget());
        m_rule = new StepperRule(m_row->parentWidget());
        // First in the row, before any other control.
        m_row->addWidget(m_stepper);
        m_row->addWidget(m_rule);
        m_stepper->show();
        m_rule->show();
    } else if (!steps && m_stepper) {
        delete m_stepper;
        delete m_rule;
        m_stepper = nullptr;
        m_rule = nullptr;
    } else if (m_stepper) {
        m_stepper->setPassage(m_args.turn, m_args.variant.id);
    }
    setVisible(m_row->count() > 0);
}

void PassageControls::setComparing(std::optional<PassageCompare> comparing)
{
    if (comparing == m_comparing)
        return;
    m_comparing = std::move(comparing);
    if (m_sheet) {
        PassageCompareView* old = m_sheet;
        m_sheet = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!m_comparing)
        return;
    m_sheet = new PassageCompareView(m_store, *m_comparing, window());
    connect(m_sheet, &QDialog::finished, this, [this] { setComparing(std::nullopt); });
    m_sheet->open();
}
