/*
 * Shows the helper's opening examples and, for each exchange, the question, steps, answer, outcome
 * and repair. HelperExchangeView keeps a copy of its exchange; setExchange() swaps in the new one
 * and gives the old to refresh(), which compares the two and touches what changed. showAnswer()
 * redraws just the unsettled end of an answer that is still growing. For that, m_answerSettled and
 * m_answerTailAt must change together, since they mark the same boundary in the source text and in
 * the document.
 */
#include "helper/helperexchangeview.h"

#include "fonts.h"
#include "helper/helperrows.h"
#include "inklabel.h"
#include "longtext.h"
#include "notice.h"
#include "problemvoice.h"
#include "prose.h"
#include "proseview.h"
#include "ruledaside.h"
#include "smallcontrols.h"
#include "softbreaks.h"
#include "spacing.h"
#include "theme.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

// ---- HelperOpening ---------------------------------------------------------------

HelperOpening::HelperOpening(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("helper.empty"));
    // The whole panel gets one spoken name made from the same groups that are drawn below, so the
    // two cannot differ.
    setAccessibleName(spoken());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    for (const Group& g : groups())
        column->addWidget(group(g.title, g.examples));
}

// Built on first use and kept for the life of the program, so the returned reference stays valid.
const QList<HelperOpening::Group>& HelperOpening::groups()
{
    static const QList<Group> all{
        {QStringLiteral("Ask"),
         {QStringLiteral("what do you make of her so far?"),
          QStringLiteral("who do you think is lying?"),
          QStringLiteral("where could this go next?")}},
        {QStringLiteral("Fix"),
         {QStringLiteral("the story keeps getting my brother's name wrong"),
          QStringLiteral("stop writing my character's lines"),
          QStringLiteral("make him fifty, not forty")}},
    };
    return all;
}

// Joins titles and quoted examples in display order, starting: Ask, “what do you make of her so
// far?”, and so on.
QString HelperOpening::spoken()
{
    QStringList parts;
    for (const Group& g : groups()) {
        parts.append(g.title);
        for (const QString& example : g.examples)
            parts.append(QStringLiteral("\u201C") + example + QStringLiteral("\u201D"));
    }
    return parts.join(QStringLiteral(", "));
}

QWidget* HelperOpening::group(const QString& title, const QStringList& examples)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::group);
    column->addWidget(new SectionLabel(title, Ink::muted, box), 0, Qt::AlignLeft);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(9);
    for (const QString& example : examples) {
        // The quotation marks are added here and in spoken(), so the examples in groups() are
        // stored without them.
        auto* line = new InkLabel(QStringLiteral("\u201C") + example + QStringLiteral("\u201D"),
                                  Fonts::prose(14.5), Ink::proseDim, box);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        lines->addWidget(line);
    }
    column->addLayout(lines);
    return box;
}

// ---- HelperExchangeView -----------------------------------------------------------

namespace {

// Five points more between the lines of the answer.
QTextBlockFormat answerSpacing()
{
    QTextBlockFormat spaced;
    spaced.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    return spaced;
}

} // namespace

HelperExchangeView::HelperExchangeView(const HelperExchange& exchange, QWidget* parent)
    : QWidget(parent), m_exchange(exchange)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::inset);
    QFont italic = Fonts::ui(TypeScale::emphasis);
    italic.setItalic(true);
    m_question = new LongText(exchange.question, italic, Ink::proseDim);
    m_question->setObjectName(QStringLiteral("helper.question"));
    m_aside = new RuledAside(m_question, Theme::instance().palette().base, this);
    connect(&Theme::instance(), &Theme::changed, m_aside,
            [aside = m_aside] { aside->setRuleColor(Theme::instance().palette().base); });
    m_layout->addWidget(m_aside);
    m_strip = new HelperStepStrip(exchange, this);
    m_layout->addWidget(m_strip);
    // No previous exchange means nothing is drawn yet, so each part is built without a comparison.
    refresh(nullptr);
}

void HelperExchangeView::setExchange(const HelperExchange& exchange)
{
    // An equal exchange leaves the widgets alone, so an answer is not redrawn for nothing.
    if (exchange == m_exchange)
        return;
    const HelperExchange previous = std::exchange(m_exchange, exchange);
    refresh(&previous);
}

void HelperExchangeView::refresh(const HelperExchange* previous)
{
    const HelperExchange& e = m_exchange;
    m_strip->setExchange(e);
    // The layout index for the next part, raised as parts are found present. The question is at 0
    // and the steps at 1, so this starts at 2; with an answer and an outcome shown, the repair row
    // goes in at 4.
    int at = m_layout->indexOf(m_strip) + 1;

    // The answer, only once there is one.
    if (e.answer.isEmpty()) {
        delete m_answer;
        m_answer = nullptr;
        // Minus one says that no answer is drawn, which forces a full drawing when the next one
        // arrives.
        m_answerSettled = -1;
    } else {
        if (!m_answer) {
            m_answer = new ProseView(TypeScale::lead, Ink::prose, this);
            m_answer->setObjectName(QStringLiteral("helper.answer"));
            m_layout->insertWidget(at, m_answer);
        }
        // A change from running to finished redraws even the same text, because a running answer's
        // tail is drawn by Prose::streaming and a finished answer by Prose::attributed.
        if (!previous || previous->answer != e.answer || previous->isRunning() != e.isRunning() ||
            m_answerSettled < 0)
            showAnswer(previous);
        ++at;
    }

    // How it ended: a note for a stop, the failure's text for a failure.
    using Kind = HelperExchange::Outcome::Kind;
    // The old widget is dropped on any change of outcome. Kinds other than stopped and failed
    // leave the place empty.
    if (!previous || previous->outcome != e.outcome) {
        delete m_outcome;
        m_outcome = nullptr;
        if (e.outcome.kind == Kind::stopped) {
            m_outcome = new HelperFootnote(QStringLiteral("stop"), Ink::muted,
                                           QStringLiteral("Stopped."), this);
            m_outcome->setObjectName(QStringLiteral("helper.stopped"));
        } else if (e.outcome.kind == Kind::failed) {
            auto* failure = new Notice({.kind = NoticeKind::trouble, .message = e.outcome.failure}, this);
            failure->setObjectName(QStringLiteral("helper.error"));
            new ProblemVoice(failure, ProblemVoice::FirstShow::quiet);
            m_outcome = failure;
        }
        if (m_outcome)
            m_layout->insertWidget(at, m_outcome);
    }
    if (m_outcome)
        ++at;

    // What it changed, after the outcome.
    if (!e.repair) {
        delete m_repair;
        m_repair = nullptr;
    } else if (!m_repair) {
        m_repair = new HelperRepairRow(e, this);
        m_layout->insertWidget(at, m_repair);
    } else {
        // An existing row is updated in place, which keeps the widget and its position.
        m_repair->setExchange(e);
    }
}

void HelperExchangeView::showAnswer(const HelperExchange* previous)
{
    const HelperExchange& e = m_exchange;
    QTextCursor cursor(m_answer->document());
    // Groups the removal and the insertions into one edit, so the document is not laid out in
    // between with part of the answer gone.
    cursor.beginEditBlock();
    // An answer being written grows at its end: what lies before its last
    // blank line is styled for good and kept, only the rest is drawn again,
    // so a long answer costs each piece its own paragraph, not the whole.
    const bool grows = e.isRunning() && previous && previous->isRunning() && m_answerSettled >= 0 &&
                       e.answer.startsWith(previous->answer);
    if (grows) {
        // This is a document position, whereas m_answerSettled indexes the answer's source text.
        // The two can differ once the source has been parsed, so neither can stand in for the
        // other.
        cursor.setPosition(m_answerTailAt);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        // Without the reset, new text could take on the character format left by what was removed.
        cursor.setCharFormat(QTextCharFormat());
        cursor.setBlockFormat(answerSpacing()); // the blocks written next take it on
        m_answerSettled = 0;
        m_answerTailAt = 0;
    }
    if (e.isRunning()) {
        // Suppose 0 characters are settled and this returns 80 for an answer of 120. Characters 0
        // to 79 are parsed and kept, the tail position is noted after them, and the other 40 are
        // drawn as a tail that the next piece removes and draws again.
        const qsizetype settled = Prose::unsettledFrom(e.answer, m_answerSettled);
        if (settled > m_answerSettled) {
            Prose::insert(
                cursor,
                Prose::parse(e.answer.mid(m_answerSettled, settled - m_answerSettled), false));
            m_answerSettled = settled;
            m_answerTailAt = cursor.position();
        }
        Prose::insert(cursor, Prose::streaming(e.answer.mid(settled)));
    } else {
        // A finished answer never takes the growing path, so the document was emptied above and
        // this draws the full text.
        Prose::insert(cursor, Prose::attributed(e.answer));
        // Finished: drawn whole; a later change draws it whole again.
        m_answerSettled = 0;
        m_answerTailAt = 0;
    }
    cursor.endEditBlock();
    // Read from the document after the edit, so the spoken name follows what is drawn and not the
    // answer's source text.
    m_answer->setAccessibleName(e.answer.isEmpty() ? QString()
                                                   : SoftBreaks::text(m_answer->document()));
}
