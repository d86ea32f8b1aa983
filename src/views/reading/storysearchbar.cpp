/*
 * Searches the turns held in memory and lists the hits under a text field. Any change of text or
 * turns runs search(), which computes m_hits anew through matches() and excerpt() and replaces all
 * the rows. The bar's event filter sits on the field's entry and on each row, so one function
 * handles the keys for both. The bar does not act on a choice or close itself: it emits chosen()
 * or closeRequested() and leaves the rest to whoever listens.
 */
#include "storysearchbar.h"

#include "disclosure.h"
#include "fonts.h"
#include "inklabel.h"
#include "markedtext.h"
#include "prose.h"
#include "scrollpane.h"
#include "spacing.h"
#include "theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Limits the rows built, not the hits found: with 80 hits, hits() returns 80 and the list shows
// the 50 newest.
constexpr int shownHits = 50;

// Joins the text of the parsed runs, so a phrase is found even where emphasis begins or ends
// inside it.
QString plainText(const QString& marked)
{
    QString plain;
    for (const Prose::Run& run : Prose::attributed(marked))
        plain += run.text;
    return plain;
}

// One hit: its passage number over the excerpt, the words searched for
// marked in it; the whole row is the button.
class HitRow : public QAbstractButton
{
public:
    HitRow(const HostAPI::StorySearchMatch& match, const QString& needle, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("reader.search.hit.") + match.turnID);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const QString number = QStringLiteral("Passage ") + QString::number(match.sequence);
        setAccessibleName(number + QStringLiteral(". ") + match.excerpt);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 6, 10, 6);
        column->setSpacing(Spacing::hair);
        auto* label = new InkLabel(number, Fonts::ui(TypeScale::caption, Fonts::Weight::semibold),
                                   Ink::muted, this);
        label->setTextFormat(Qt::PlainText);
        // The labels cover the row, so they let the mouse through; otherwise a press on the text
        // would land on them and not on the button. The excerpt below does the same.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
        auto* excerpt =
            new MarkedText(match.excerpt, Fonts::prose(TypeScale::body), Ink::prose, this);
        excerpt->setObjectName(QStringLiteral("reader.search.excerpt"));
        excerpt->setMarks(MarkedText::occurrences(match.excerpt, needle));
        excerpt->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(excerpt);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // The excerpt wraps, so the row's height depends on its width; the answer comes from the inner
    // layout, margins included.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The background appears just under the mouse or with keyboard focus, so the row reached
        // with the arrow keys can be seen. WA_Hover brings the repaint when the mouse enters or
        // leaves.
        if (!underMouse() && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink::raised.resolve());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

QList<HostAPI::StorySearchMatch> StorySearchBar::matches(const QList<Domain::Turn>& turns,
                                                         const QString& query)
{
    QList<HostAPI::StorySearchMatch> found;
    const QString needle = query.trimmed();
    if (needle.isEmpty())
        return found;
    // Walked from the back, which puts the newest first as long as the turns come in oldest first.
    // A turn gives at most one hit, for the first place the words occur in its selected version;
    // without such a version it is passed over.
    for (auto turn = turns.crbegin(); turn != turns.crend(); ++turn) {
        const std::optional<Domain::QuillmereVariant> variant = turn->selectedVariant();
        if (!variant)
            continue;
        const QString plain = plainText(variant->quillmere);
        const qsizetype at = plain.indexOf(needle, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        found.append(HostAPI::StorySearchMatch{.turnID = turn->id,
                                               .sequence = turn->sequence,
                                               .excerpt = excerpt(plain, at, needle.size())});
    }
    return found;
}

QString StorySearchBar::excerpt(const QString& plain, qsizetype at, qsizetype length)
{
    constexpr qsizetype before = 40;
    constexpr qsizetype after = 80;
    // For a match of 5 characters at 100 in a text of 300, the window starts as 60 to 185. A blank
    // at 63 moves the start to 64, and one at 181 moves the end to 181; both edges then get an
    // ellipsis.
    qsizetype start = std::max<qsizetype>(0, at - before);
    qsizetype end = std::min(plain.size(), at + length + after);
    // Cut at a blank so no word is shown in part.
    if (start > 0) {
        const qsizetype blank = plain.indexOf(QLatin1Char(' '), start);
        // A blank at or after the match is refused, since starting there would cut into the match.
        // Without a usable one the edge stays where it was, even inside a long word.
        if (blank >= 0 && blank < at)
            start = blank + 1;
    }
    if (end < plain.size()) {
        const qsizetype blank = plain.lastIndexOf(QLatin1Char(' '), end);
        if (blank > at + length)
            end = blank;
    }
    // Never split a surrogate pair at either edge.
    if (start > 0 && plain.at(start).isLowSurrogate())
        --start;
    if (end < plain.size() && end > 0 && plain.at(end - 1).isHighSurrogate())
        ++end;
    // Line breaks and runs of blanks become single blanks. This comes after the cutting because
    // the positions count in `plain`; the ellipsis tests below still compare against it too.
    QString text = plain.mid(start, end - start).simplified();
    if (start > 0)
        text.prepend(QStringLiteral("\u2026"));
    if (end < plain.size())
        text.append(QStringLiteral("\u2026"));
    return text;
}

StorySearchBar::StorySearchBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reader.searchBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 8);
    column->setSpacing(Spacing::snug);
    m_field = new SearchField(QStringLiteral("Search this story"),
                              QStringLiteral("Search the passages"), this);
    m_field->setObjectName(QStringLiteral("reader.searchField"));
    column->addWidget(m_field);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Spacing::hair);
    auto* pane = new ScrollPane(m_list, Clock::system(), this);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWidgetResizable(true);
    pane->setMaximumHeight(240);
    pane->viewport()->setAutoFillBackground(false);
    // search() finds the pane again by this name, so the two must stay the same.
    pane->setObjectName(QStringLiteral("reader.search.hits"));
    pane->hide();
    column->addWidget(pane);
    m_field->entry()->installEventFilter(this);
    // This connection is also how setQuery() gets its results: it only sets the field's text.
    connect(m_field, &SearchField::textChanged, this, &StorySearchBar::search);
}

void StorySearchBar::setTurns(QList<Domain::Turn> turns)
{
    m_turns = std::move(turns);
    search();
}

QString StorySearchBar::query() const
{
    return m_field->text();
}

void StorySearchBar::setQuery(const QString& query)
{
    m_field->setText(query);
}

void StorySearchBar::begin()
{
    m_field->entry()->setFocus();
    m_field->entry()->selectAll();
}

bool StorySearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QList<QAbstractButton*> rows = hitRows();
        // The row that has the key press, or -1 when it came from the field. The branches below
        // lean on this: from the field, at + 1 is 0, the first row.
        const int at = int(rows.indexOf(qobject_cast<QAbstractButton*>(watched)));
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a row clicks it, so it takes the same path as the mouse. In the field it
            // chooses the newest hit, and with no hits the key is passed on.
            if (at >= 0)
                rows[at]->click();
            else if (!m_hits.isEmpty())
                emit chosen(m_hits.first());
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
        // The arrows move between the hits, and from the first back up to the field.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            if (at + 1 < rows.size())
                rows[at + 1]->setFocus(Qt::TabFocusReason);
            // Down on the last row is swallowed without moving. In the field with no rows it is
            // left to the field.
            return at >= 0 || !rows.isEmpty();
        }
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier && at >= 0) {
            if (at > 0)
                rows[at - 1]->setFocus(Qt::BacktabFocusReason);
            else
                m_field->entry()->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QAbstractButton*> StorySearchBar::hitRows() const
{
    QList<QAbstractButton*> rows;
    // The layout may hold the "no passage" label instead of rows; the cast leaves it out, so the
    // arrow keys never land on it.
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<QAbstractButton*>(m_rows->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

void StorySearchBar::search()
{
    m_hits = matches(m_turns, query());
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int count = int(std::min<qsizetype>(m_hits.size(), shownHits));
    for (int i = 0; i < count; ++i) {
        // Copied, and captured by value below, because m_hits is replaced at the next search while
        // the signal needs a hit of its own.
        const HostAPI::StorySearchMatch match = m_hits[i];
        // The same trimmed words that matches() looked for, so the marks agree with the hit.
        auto* row = new HitRow(match, query().trimmed(), m_list);
        row->installEventFilter(this);
        connect(row, &QAbstractButton::clicked, this, [this, match] { emit chosen(match); });
        m_rows->addWidget(row);
    }
    // A blank query also has no hits, but it gets no message: the layout stays empty and the pane
    // is hidden.
    if (!query().trimmed().isEmpty() && m_hits.isEmpty()) {
        auto* none = new InkLabel(QStringLiteral("No passage loaded so far holds that."),
                                  Fonts::ui(TypeScale::note), Ink::muted, m_list);
        none->setObjectName(QStringLiteral("reader.search.none"));
        none->setContentsMargins(10, 4, 10, 4);
        m_rows->addWidget(none);
    }
    findChild<ScrollPane*>(QStringLiteral("reader.search.hits"))->setVisible(m_rows->count() > 0);
}
