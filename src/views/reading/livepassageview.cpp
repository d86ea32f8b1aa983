#include "livepassageview.h"

#include "advisornotes.h"
#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "liveprose.h"
#include "playermove.h"
#include "proseview.h"
#include "spacing.h"
#include "theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The small indeterminate indicator shown until the first words arrive.
class WaitingIndicator : public QWidget
{
public:
    explicit WaitingIndicator(QWidget* parent) : QWidget(parent), m_ticker(new SpinTicker(this))
    {
        setObjectName(QStringLiteral("reader.live.waiting"));
        setAccessibleName(QStringLiteral("Writing"));
        setFixedHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void showEvent(QShowEvent*) override { m_ticker->setSpinning(true); }
    void hideEvent(QHideEvent*) override { m_ticker->setSpinning(false); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Kit::paintSpinner(painter, QRectF(0, 1, 16, 16), Ink::muted.resolve());
    }

private:
    SpinTicker* m_ticker;
};

// The faces of emphasis and strong runs, and the caret's glyph, which is not
// in the prose type (Qt finds it among the fallback fonts and keeps it there),
// each looked up in a turn of its own from `step` on, after the turn the live
// passage is first drawn in: once a run, each lookup takes milliseconds, and
// all three in the turn of that drawing doubled it, to about twelve.
void holdFirstFaces(ProseView* prose, int step)
{
    QTimer::singleShot(0, prose, [prose, step] {
        const QFont font = prose->document()->defaultFont();
        QTextCharFormat run;
        switch (step) {
        case 0:
            break;
        case 1:
            run.setFontItalic(true);
            Fonts::holdRunFace(font, run);
            break;
        case 2:
            run.setFontWeight(QFont::Bold);
            Fonts::holdRunFace(font, run);
            break;
        default:
            QFontMetricsF(font).horizontalAdvance(LiveProse::caret);
            return;
        }
        holdFirstFaces(prose, step + 1);
    });
}

} // namespace

LivePassageView::LivePassageView(QWidget* parent)
    : QWidget(parent), m_move(new PlayerMove({}, this)), m_waiting(new WaitingIndicator(this)),
      m_prose(new ProseView(TypeScale::reading, Ink::prose, this)),
      m_live(std::make_unique<LiveProse>(m_prose->document()))
{
    setObjectName(QStringLiteral("reader.live"));
    // It keeps the reader's place while a passage that had the keyboard is
    // written over: what then has the focus says what it is.
    setAccessibleName(QStringLiteral("Writing"));
    // Draws nothing of its own: as the prose grows, only the new lines are drawn.
    setAttribute(Qt::WA_StaticContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::inset);
    layout->addWidget(m_move);
    layout->addWidget(m_waiting);
    layout->addWidget(m_prose);
    m_prose->setObjectName(QStringLiteral("reader.live.prose"));
    // Growing a few times a second, it draws the page under its new words
    // itself, so that nothing under it is drawn again with them.
    m_prose->setPaintsPage(true);
    m_prose->hide();
    // What the first words may need of fonts not used yet is looked up while
    // the reader waits for them, rather than in the turn that shows them.
    holdFirstFaces(m_prose, 0);
}

LivePassageView::~LivePassageView() = default;

bool LivePassageView::present(const TurnGeneration& generation, const Domain::PlayerAction& move)
{
    if (!m_prose)
        return true;
    if (m_move)
        m_move->setAction(move);
    if (generation.issues.isEmpty()) {
        delete m_notes;
        m_notes = nullptr;
    } else if (m_notes) {
        m_notes->setNotes(generation.issues);
    } else {
        m_notes = new AdvisorNotes(generation.issues, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_notes);
    }
    const StreamingProseBuffer& prose = generation.prose;
    takeIn(prose.revealed, prose.replacements, prose.isOpen);
    if (prose.revealed.isEmpty()) {
        if (m_live->shownLength() >= 0)
            m_live->clear();
        m_prose->hide();
        m_waiting->show();
        return true;
    }
    return showPresented();
}

void LivePassageView::takeIn(QStringView source, quint64 replacements, bool isOpen)
{
    QString& kept = m_presented.revealed;
    const bool replaced = replacements != m_presented.replacements || source.size() < kept.size();
    // What the next showing draws: a frame's share past what shows.
    const qsizetype shown = replaced ? 0 : std::max<qsizetype>(0, m_live->shownLength());
    qsizetype end = std::min(source.size(), shown + LiveProse::shownPerCall);
    // Never between the two halves of a surrogate pair.
    if (end < source.size() && end > 0 && source[end - 1].isHighSurrogate())
        --end;
    end = std::max(end, replaced ? 0 : kept.size());
    if (replaced) {
        // A deep copy: never the store's own storage.
        kept = source.first(end).toString();
    } else if (end > kept.size()) {
        kept.append(source.sliced(kept.size(), end - kept.size()));
    }
    m_presented.replacements = replacements;
    m_presented.isOpen = isOpen;
    m_sourceLength = source.size();
}

bool LivePassageView::showPresented()
{
    const bool whole =
        m_live->show(m_presented, Theme::instance().palette().base.resolve()) && m_presented.revealed.size() == m_sourceLength;
    // The prose alone, without the caret, once it all shows: named after a
    // part, it would be named anew in each frame of a long text coming in.
    if (whole)
        nameProse();
    if (m_prose->isHidden()) {
        m_waiting->hide();
        m_prose->show();
    }
    return whole;
}

void LivePassageView::nameProse()
{
    // A long text is named by its beginning, as a settled one is (ProseView):
    // a name of megabytes is read by no one, and one sharing the text
    // presented would have that copied whole as it next grows.
    const QString& text = m_presented.revealed;
    if (text.size() <= ProseView::estimatedFrom) {
        m_prose->setAccessibleName(text);
        return;
    }
    qsizetype length = ProseView::estimatedFrom;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    const QStringView beginning = QStringView(text).first(length);
    if (QStringView(m_prose->accessibleName()) != beginning)
        m_prose->setAccessibleName(beginning.toString());
}

bool LivePassageView::isFarBehind(const QString& text) const
{
    return m_prose && text.size() - std::max<qsizetype>(0, m_live->shownLength()) > LiveProse::shownPerCall;
}

bool LivePassageView::catchUp(const QString& text)
{
    if (!m_prose || text.isEmpty())
        return true;
    quint64 replacements = m_presented.replacements;
    if (m_catchingUp.constData() != text.constData() || m_catchingUp.size() != text.size()) {
        // Drawn again from its start unless it extends what is drawn.
        if (!QStringView(text).startsWith(m_presented.revealed))
            ++replacements;
        m_catchingUp = text;
    }
    takeIn(text, replacements, false);
    return showPresented();
}

ProseView* LivePassageView::takeSettledProse(const QString& text)
{
    // The text caught up with extends the prose presented, which was taken from it.
    const bool caughtUp = m_catchingUp.constData() == text.constData() && m_catchingUp.size() == text.size();
    if (!m_prose || m_prose->isHidden() || m_live->shownLength() != m_presented.revealed.size() ||
        (!caughtUp && !text.startsWith(m_presented.revealed)))
        return nullptr;
    const int changedFrom = m_live->settle(text);
    ProseView* prose = std::exchange(m_prose, nullptr);
    // Settled, the passage may draw under its prose (a passage shown as found).
    prose->setPaintsPage(false);
    // Read as the settled passage reads, from the paragraphs styled as they
    // settled rather than from the whole text styled again.
    prose->setAccessibleName(m_live->settledReading());
    // Unnamed, as a settled passage's prose is: the live passage's name
    // belongs to the passage being written, and the next one takes it.
    prose->setObjectName(QString());
    layout()->removeWidget(prose);
    // Straight to a sibling's parent, never parentless: a widget with no parent
    // resolves its font anew, and a changed font lays the whole text out again.
    // Shown there in the same place, it draws only the lines that settled.
    prose->carryTo(parentWidget(), changedFrom);
    return prose;
}

PlayerMove* LivePassageView::takeMove()
{
    PlayerMove* move = std::exchange(m_move, nullptr);
    if (!move)
        return nullptr;
    layout()->removeWidget(move);
    // As the prose: never parentless, so its text is not laid out again.
    move->setParent(parentWidget());
    return move;
}
