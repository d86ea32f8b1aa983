/*
 * Builds a collapsible section and a one-line search entry from smaller painted widgets. In the
 * section, Disclosure holds the open state and the header merely shows it: a click, a new default
 * or a changed summary ends in refresh(), which hands the state to the header, shows or hides the
 * body and updates what a screen reader hears. In the search entry the line edit holds the text;
 * typing, setText() and the clear button all reach its textChanged, whose one handler keeps prompt
 * and button in step.
 */
#include "disclosure.h"

#include "fieldbox.h"
#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "pastedtext.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The header row: chevron, title, summary while closed; the whole row clicks.
class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(QString label, std::optional<QString> summary, QWidget* parent)
        : QAbstractButton(parent), m_label(std::move(label)), m_summary(std::move(summary))
    {
        setCheckable(true);
        setFixedHeight(22);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        m_title = Fonts::tracked(Fonts::ui(10.5, Fonts::Weight::semibold), 1.5);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
        // The chevron turns in 0.16 s, easing in and out.
        m_turn.setDuration(160);
        m_turn.setEasingCurve(QEasingCurve::InOutQuad);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
    }
    void setOpen(bool open, bool animated)
    {
        m_open = open;
        setChecked(open);
        const qreal target = open ? 90 : 0;
        // Stopping first lets a turn under way reverse from where it stands: closed again at 40
        // degrees, the chevron runs from 40 to 0, not from 90. It also keeps an old turn from
        // overwriting an angle set directly below.
        m_turn.stop();
        // Nothing to watch turn while the header is not on screen.
        if (animated && isVisible()) {
            m_turn.setStartValue(m_angle);
            m_turn.setEndValue(target);
            m_turn.start();
        } else {
            m_angle = target;
        }
        update();
    }
    bool showsSummary() const { return !m_open && m_summary && !m_summary->isEmpty(); }
    void setSummary(std::optional<QString> summary)
    {
        m_summary = std::move(summary);
        update();
    }
    QSize sizeHint() const override
    {
        // The 30 covers the 18 before the title and some room after it. The summary is not
        // counted, so a long one is cut short in paintEvent() rather than widening the section.
        return {QFontMetrics(m_title).horizontalAdvance(m_label.toUpper()) + 30, 22};
    }
    QSize minimumSizeHint() const override { return {40, 22}; }

protected:
    // QAbstractButton would flip the checked state on a click before emitting clicked. Left empty,
    // this leaves that state to setOpen(), once Disclosure has decided.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::instance().isDark();
        // The chevron turns a quarter clockwise, pointing down, while open.
        p.save();
        p.translate(6, height() / 2.0);
        p.rotate(m_angle);
        Symbols::paint(&p, QRectF(-5, -5, 10, 10), QStringLiteral("chevron.right"), Ink::faint.resolve(dark));
        p.restore();
        qreal x = 12 + 6;
        const QString title = m_label.toUpper();
        p.setFont(m_title);
        p.setPen(Ink::muted.resolve(dark));
        const QFontMetricsF tm(m_title);
        // The title takes its room first. In a row 200 wide, a title of 80 starts at 18 and leaves
        // the summary 96, from 104 on. A title that fills the row is elided and pushes x past the
        // edge, so no summary is drawn.
        const qreal titleWidth = qMin<qreal>(tm.horizontalAdvance(title), width() - x);
        p.drawText(QRectF(x, 0, titleWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   tm.elidedText(title, Qt::ElideRight, width() - x));
        x += titleWidth + 6;
        if (showsSummary() && x < width()) {
            const QFont font = Fonts::ui(TypeScale::caption);
            p.setFont(font);
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(font).elidedText(*m_summary, Qt::ElideRight, width() - x));
        }
    }

private:
    QString m_label;
    std::optional<QString> m_summary;
    QFont m_title;
    bool m_open = false;
    qreal m_angle = 0;
    QVariantAnimation m_turn;
};

} // namespace

// A null `content` leaves the header alone. The header copies m_summary because `summary` has been
// moved from by then, which relies on m_summary being declared before m_header.
Disclosure::Disclosure(const QString& label, std::optional<QString> summary, bool startsOpen, QWidget* content,
                       QWidget* parent)
    : QWidget(parent), m_label(label), m_summary(std::move(summary)), m_startsOpen(startsOpen),
      m_header(new DisclosureHeader(label, m_summary, this)), m_content(content)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::row);
    column->addWidget(m_header);
    if (content)
        column->addWidget(content);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        m_isOpen = !isOpen();
        refresh(true);
    });
    // Set before the first refresh(), so building the section emits no openChanged.
    m_shownOpen = isOpen();
    refresh(false);
}

void Disclosure::setStartsOpen(bool startsOpen)
{
    m_startsOpen = startsOpen;
    refresh(false);
}

void Disclosure::setSummary(std::optional<QString> summary)
{
    if (summary == m_summary)
        return;
    // Copied here, and only then moved into the header: this copy feeds the accessible name, the
    // header's own is drawn, and both must change together.
    m_summary = summary;
    static_cast<DisclosureHeader*>(m_header)->setSummary(std::move(summary));
    refresh(false);
}

bool Disclosure::isSummaryShown() const
{
    return static_cast<DisclosureHeader*>(m_header)->showsSummary();
}

void Disclosure::refresh(bool animated)
{
    const bool open = isOpen();
    static_cast<DisclosureHeader*>(m_header)->setOpen(open, animated);
    if (m_content)
        m_content->setVisible(open);
    const bool hasSummary = m_summary && !m_summary->isEmpty();
    // The summary is spoken even while the open header does not draw it: "Notes" with "3 items"
    // reads "Notes, 3 items". The description names what a click would do, hence "Collapse" while
    // open.
    m_header->setAccessibleName(hasSummary ? m_label + QStringLiteral(", ") + *m_summary : m_label);
    m_header->setAccessibleDescription(open ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    // A new summary, or a new default after the first click, leaves the state as it was and emits
    // nothing. The state is recorded before the signal, so a listener that calls back in does not
    // set it off twice.
    if (open != m_shownOpen) {
        m_shownOpen = open;
        emit openChanged(open);
    }
}

namespace {

class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(16, 16);
        setCursor(Qt::ArrowCursor);
        // Taking no focus, it leaves the caret in the entry when clicked.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&p, QRectF(1.5, 1.5, 13, 13), QStringLiteral("xmark.circle.fill"), Ink::faint.resolve());
    }
};

class Magnifier : public QWidget {
public:
    explicit Magnifier(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        // The entry beside it carries the field's name.
        Kit::hideFromAccessibility(this);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&p, QRectF(0, 0, 14, 14), QStringLiteral("magnifyingglass"), Ink::faint.resolve());
    }
};

} // namespace

SearchField::SearchField(const QString& name, const QString& prompt, QWidget* parent)
    : QWidget(parent), m_entry(new PlainLineEdit)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new FieldBox(this);
    box->holdOneLine();
    outer->addWidget(box);
    auto* magnifier = new Magnifier(box);
    box->row()->addWidget(magnifier);
    m_entry->setParent(box);
    const QFont font = Fonts::ui(13.5);
    dressEntry(m_entry, font);
    m_entry->setAccessibleName(name);
    box->row()->addWidget(m_entry, 1);
    m_clear = new ClearButton(box);
    m_clear->setAccessibleName(QStringLiteral("Clear ") + name);
    box->row()->addWidget(m_clear);
    m_clear->hide();
    m_prompt = new PromptOverlay(m_entry, prompt, font, false, 1);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_entry->clear(); });
    // The signal goes out last, so a listener asking isPromptShown() already gets the answer for
    // the new text. QLineEdit stays silent when the text is unchanged, so setting the same text
    // again emits nothing.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_prompt->setEmpty(t.isEmpty());
        m_clear->setVisible(!t.isEmpty());
        emit textChanged(t);
    });
    m_prompt->setEmpty(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString SearchField::text() const
{
    return m_entry->text();
}

void SearchField::setText(const QString& text)
{
    m_entry->setText(text);
}

bool SearchField::isPromptShown() const
{
    return m_prompt->isShown();
}
