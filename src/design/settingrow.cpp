/*
 * Lays out a title with its control, and a pair of fields that stand side by side or stacked. The
 * pair has no layout object: arrange() places both fields by hand on each resize, and
 * heightForWidth() repeats its sums so that the parent reserves the height used.
 */
#include "settingrow.h"

#include "fonts.h"
#include "spacing.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

SettingRow::SettingRow(const QString& title, QWidget* control, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_control(control)
{
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::ui(TypeScale::emphasis));
    const auto restyle = [this] {
        QPalette p = m_title->palette();
        // The palette keeps a resolved colour, so this has to run again whenever the theme
        // changes.
        p.setColor(QPalette::WindowText, Ink::prose.resolve());
        m_title->setPalette(p);
    };
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, restyle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::block);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // The flexible gap is at least 12; the row's own spacing already gives 16.
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    // A control without a name of its own is heard by the row's title.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    setMinimumHeight(32);
}

FieldPair::FieldPair(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), m_first(first), m_second(second)
{
    first->setParent(this);
    second->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

static int heightAt(QWidget* w, int width)
{
    // The size hint stands in for widgets whose height does not follow their width.
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

bool FieldPair::fitsSideBySide(int width) const
{
    // Hinted widths of 100 and 150 need 262 with the gap; at 261 the pair stacks.
    return m_first->sizeHint().width() + 12 + m_second->sizeHint().width() <= width;
}

int FieldPair::heightForWidth(int width) const
{
    if (fitsSideBySide(width)) {
        const int each = (width - 12) / 2;
        // The second field takes the rounding remainder: a width of 301 splits into 144, 12 and
        // 145.
        return qMax(heightAt(m_first, each), heightAt(m_second, width - 12 - each));
    }
    return heightAt(m_first, width) + 14 + heightAt(m_second, width);
}

QSize FieldPair::sizeHint() const
{
    const int w = m_first->sizeHint().width() + 12 + m_second->sizeHint().width();
    return {w, heightForWidth(w)};
}

QSize FieldPair::minimumSizeHint() const
{
    // Stacked fields share one column, so the wider minimum is enough.
    const int w = qMax(m_first->minimumSizeHint().width(), m_second->minimumSizeHint().width());
    return {w, heightForWidth(w)};
}

void FieldPair::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width());
}

void FieldPair::arrange(int width)
{
    const bool side = fitsSideBySide(width);
    if (side != m_sideBySide) {
        m_sideBySide = side;
        // Switching between the two arrangements changes the height needed, so the parent layout
        // is asked to measure again, but only on a switch.
        updateGeometry();
    }
    if (side) {
        const int each = (width - 12) / 2;
        m_first->setGeometry(0, 0, each, heightAt(m_first, each));
        m_second->setGeometry(each + 12, 0, width - 12 - each, heightAt(m_second, width - 12 - each));
    } else {
        const int h = heightAt(m_first, width);
        m_first->setGeometry(0, 0, width, h);
        m_second->setGeometry(0, h + 14, width, heightAt(m_second, width));
    }
}
