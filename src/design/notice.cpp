/*
 * Lays out a glyph, a column of one or two wrapping labels and an optional button, and paints the
 * rounded box behind them. The kind picks one adaptive colour in tone(), which the glyph, the
 * button and the box share. The labels hold resolved colours in their palettes, so restyle() sets
 * them at construction and again on each theme change, while paintEvent() resolves the tint anew
 * whenever it runs.
 */
#include "notice.h"

#include "emberbutton.h"
#include "fonts.h"
#include "kit.h"
#include "sentences.h"
#include "spacing.h"
#include "symbolmark.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain format makes markup in a message, say "<b>", show as typed instead of being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This fresh policy replaces the one that word wrap gave the label, so height-for-width is
    // turned on again; without it the layout would not ask how tall the text gets at a given
    // width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

AdaptiveColor Notice::tone(Kind kind)
{
    return kind == Kind::trouble ? Tint::danger : Tint::info;
}

QString Notice::glyph(Kind kind)
{
    return kind == Kind::trouble ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle");
}

Notice::Notice(NoticeArgs args, QWidget* parent)
    : QWidget(parent), m_kind(args.kind),
      m_message(plainLabel(args.message, Fonts::ui(TypeScale::body, Fonts::Weight::medium), this)),
      m_glyph(new SymbolMark(glyph(args.kind), 15, tone(args.kind), this, 1.5))
{
    const Kind kind = args.kind;
    const QString& message = args.message;
    const std::optional<QString>& detail = args.detail;
    const std::optional<QString>& actionTitle = args.actionTitle;
    std::function<void()> action = std::move(args.action);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(Spacing::row);
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_message);
    QString spoken = message;
    // An empty detail counts as none: m_detail stays null and the spoken name is the message
    // alone.
    if (detail && !detail->isEmpty()) {
        m_detail = plainLabel(*detail, Fonts::ui(TypeScale::note), this);
        column->addWidget(m_detail);
        spoken = joinSentences(spoken, *detail);
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    if (actionTitle && action) {
        row->addSpacing(Spacing::item);
        m_button = new EmberButton(*actionTitle, {tone(kind), false}, this);
        // The lambda keeps its own copy of the action, since the local one ends with the
        // constructor.
        connect(m_button, &QAbstractButton::clicked, this, [action] { action(); });
        row->addWidget(m_button, 0, Qt::AlignTop);
    }
    setAccessibleName(spoken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, &Notice::restyle);
}

void Notice::restyle()
{
    QPalette p = m_message->palette();
    p.setColor(QPalette::WindowText, Ink::prose.resolve());
    m_message->setPalette(p);
    if (m_detail) {
        p.setColor(QPalette::WindowText, Ink::proseDim.resolve());
        m_detail->setPalette(p);
    }
    update();
}

void Notice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor t = tone(m_kind).resolve();
    // The box is the contents rectangle: margins set on a notice leave room
    // around it, so it can line up with the field beside or under it.
    const QRectF box = contentsRect();
    Kit::fillRounded(p, box, 8, Kit::withOpacity(t, 0.09));
    Kit::strokeRounded(p, box, 8, Kit::withOpacity(t, 0.3));
}
