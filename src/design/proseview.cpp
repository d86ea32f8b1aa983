#include "proseview.h"

#include "pagebackground.h"

#include "prose.h"
#include "softbreaks.h"
#include "theme.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Qt lets go of a paragraph's script runs and glyphs once it has laid it
// out, and again after each time it draws it: every paint of a passage (a
// frame of a scroll, a passage settling, a word arriving) shaped each line
// in view again, near half the cost of drawing prose. The paragraphs of
// `document` from `from` to `from + length` keep them while the text is laid
// out whole, until their next change, as any layout does; a text long
// enough to be laid out in slices lets go as Qt does, so its glyphs are
// never all held at once.
void keepGlyphs(QTextDocument* document, int from, int length)
{
    const bool keeps = document->characterCount() < ProseView::estimatedFrom;
    QTextBlock block = document->findBlock(from);
    QTextBlock end = document->findBlock(from + length).next();
    // The first paragraph was told what all were: when the text crosses
    // that length, all of them are told again.
    if (const QTextLayout* first = document->begin().layout(); first && first->cacheEnabled() != keeps) {
        block = document->begin();
        end = QTextBlock();
    }
    for (; block.isValid() && block != end; block = block.next())
        if (QTextLayout* layout = block.layout(); layout && layout->cacheEnabled() != keeps)
            layout->setCacheEnabled(keeps);
}

// The first `count` paragraphs of `document` in a document of their own, with
// all of the whole that its layout reads (fonts, formats, margins, wrapping),
// as QTextDocument::clone copies them; the paragraphs after them, most of a
// long text, are never copied.
std::unique_ptr<QTextDocument> firstParagraphs(const QTextDocument* document, int count)
{
    auto copy = std::make_unique<QTextDocument>();
    copy->setDefaultFont(document->defaultFont());
    copy->setDefaultTextOption(document->defaultTextOption());
    copy->setIndentWidth(document->indentWidth());
    QTextCursor part(const_cast<QTextDocument*>(document));
    const QTextBlock last = document->findBlockByNumber(count - 1);
    part.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(part));
    copy->rootFrame()->setFrameFormat(document->rootFrame()->frameFormat());
    return copy;
}

// The texts laid out in the background take turns: one of them lays out a
// slice in a pass of the event loop, however many wait. Passages measured
// after a story's first drawing start together, and their slices, run in
// one pass, made one long freeze of the window.
quint64 proseLoopPass = 0;
quint64 proseSlicedInPass = ~quint64(0);

// Whether a text may lay out a slice in this pass of the event loop (and if
// so, the pass is taken).
bool takeSlicingPass()
{
    static QPointer<QAbstractEventDispatcher> followed;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()
                                                                                 ? QCoreApplication::instance()->thread()
                                                                                 : nullptr);
    if (dispatcher && dispatcher != followed) {
        followed = dispatcher;
        // A pass begins as the loop is about to wait, or is run once without waiting.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { ++proseLoopPass; });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { ++proseLoopPass; });
        ++proseLoopPass;
    }
    if (proseSlicedInPass == proseLoopPass)
        return false;
    proseSlicedInPass = proseLoopPass;
    return true;
}

// What a font's characters advance in ordinary prose, on average and at the
// least (the narrowest of the marks prose is made of), looked up once for
// each font. A text measured later is laid out exactly a moment after its
// estimate, which a shared sample does for: shaping each text's own opening
// for its estimate cost every story opened with long passages a twentieth
// of the turn it is built in.
struct ProseAdvance {
    qreal average = 0;
    qreal narrowest = 0;
};

ProseAdvance proseAdvance(const QFont& font)
{
    static QHash<QString, ProseAdvance> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    static const QString sample = QStringLiteral(
        "The road bends under the old wall, and the lamps along it are lit one by one as the rain slows. She "
        "keeps to the left, where the stones are dry, and counts the doors until the ninth, which stands open a "
        "hand's width. Inside, a kettle is ticking on a stove that nobody tends; a coat hangs on the chair, still "
        "wet at the cuffs. \"You took your time,\" says a voice from the stairs, quiet and not unkind.");
    const QFontMetricsF metrics(font);
    ProseAdvance advance{.average = metrics.horizontalAdvance(sample) / sample.size(),
                         .narrowest = metrics.horizontalAdvance(QLatin1Char(' '))};
    for (const QChar mark : QStringLiteral(".,'il"))
        advance.narrowest = std::min(advance.narrowest, metrics.horizontalAdvance(mark));
    known.insert(key, advance);
    return advance;
}

} // namespace

ProseView::ProseView(qreal pointSize, AdaptiveColor color, QWidget* parent)
    : QTextEdit(parent), m_color(color)
{
    setReadOnly(true);
    // Nothing is ever undone here: without a history, the edits that fill the
    // text (a streaming passage makes thousands) keep no copies of what they replaced.
    document()->setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    Prose::applyProseType(document(), pointSize);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A change of the text changes the height; the layout asks again. (Not
    // for a size this view's own measuring made: a layout asking at another
    // width would then ask again for good.)
    connect(document(), &QTextDocument::contentsChanged, this, &ProseView::textChanged);
    // Qt lays out what an edit put in as the edit ends, all of it at once: a
    // megabyte filled in froze the window for half a second, however the
    // view then measures it. A document without a page is not laid out, so
    // for a long text put in at once (a passage filled in or arriving whole)
    // the page is taken away as the edit reports its change and given back
    // once it is done (textChanged); Qt then lays the text out in steps, and
    // this view in slices, as for a new width. The text carried the view's
    // cursor to its end: it goes back to the start while there is no page,
    // as moving it once the text is laid out lays all of it out to repaint
    // where the cursor was.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        if (added < estimatedFrom || m_heldPage || document()->pageSize().isNull())
            return;
        m_heldPage = document()->pageSize();
        document()->setPageSize(QSizeF(0, 0));
        if (!textCursor().hasSelection() && textCursor().position() != 0)
            setTextCursor(QTextCursor(document()));
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                if (m_measuring || m_slices.isActive())
                    return;
                // The layout also reports a size it finished later on its
                // own; a height already known at the shown width is no change.
                const auto known = m_heights.constFind(int(document()->textWidth()));
                if (known != m_heights.cend() && *known == int(std::ceil(size.height())))
                    return;
                // A long text's background layout reports its progress: its
                // estimate holds until the slices reach its end.
                if (estimates())
                    return;
                m_heights.clear();
                updateGeometry();
            });
    // The layout's own timed steps double in size up to 200,000 characters
    // (a step of a long text then takes a tenth of a second): while this view
    // lays a long text out in slices, they are held back.
    document()->documentLayout()->installEventFilter(this);
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &ProseView::measureSlice);
    connect(&Theme::instance(), &Theme::changed, this, &ProseView::restyle);
    restyle();
    drawOnlyChanges();
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { keepGlyphs(document(), from, added); });
    keepGlyphs(document(), 0, document()->characterCount());
}

void ProseView::drawOnlyChanges()
{
    // Qt draws a whole paragraph again for any change in it, and a whole view
    // again when it grows. Text growing at its end (a streaming passage, a
    // word every few frames) then repaints every line of its paragraph, and
    // everything under it, many times a second. Here an edit repaints from
    // the line above the one it begins in (that line may lose a word to the
    // next, or be justified anew) down, and growing taller paints only what
    // was gained; a new width still draws everything again (resizeEvent).
    setAttribute(Qt::WA_StaticContents);
    viewport()->setAttribute(Qt::WA_StaticContents);
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int) { m_changedFrom = from; });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_changedFrom = -1; });
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl") &&
            disconnect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(_q_repaintContents(QRectF)))) {
            connect(child, SIGNAL(updateRequest(QRectF)), this, SLOT(repaintText(QRectF)));
            break;
        }
    }
}

QRectF ProseView::linesFrom(int position, QRectF area) const
{
    // What lies above the line before the one the word at `position` begins
    // on was laid out before and stays as it was.
    const QTextBlock block = position >= 0 ? document()->findBlock(position) : QTextBlock();
    if (const QTextLayout* layout = block.isValid() ? block.layout() : nullptr; layout && layout->lineCount() > 0) {
        const QString text = block.text();
        int at = int(std::min<qsizetype>(position - block.position(), text.size()));
        while (at > 0 && !text[at - 1].isSpace())
            --at;
        QTextLine line = layout->lineForTextPosition(at);
        if (line.isValid() && line.lineNumber() > 0)
            line = layout->lineAt(line.lineNumber() - 1);
        if (line.isValid())
            area.setTop(std::max(area.top(), layout->position().y() + line.y()));
    }
    return area;
}

void ProseView::repaintText(const QRectF& changed)
{
    if (!changed.isValid()) {
        viewport()->update();
        return;
    }
    // Within an edit: from the line above the one it begins on.
    const QRectF area = linesFrom(m_changedFrom, changed);
    // Then as QTextEdit draws a change: what of it is in view.
    const int x = isRightToLeft() ? horizontalScrollBar()->maximum() - horizontalScrollBar()->value()
                                  : horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    QRect shown = area.intersected(QRectF(x, y, viewport()->width(), viewport()->height())).toAlignedRect();
    if (shown.isEmpty())
        return;
    viewport()->update(shown.translated(-x, -y));
}

void ProseView::textChanged()
{
    if (m_heldPage)
        document()->setPageSize(*std::exchange(m_heldPage, std::nullopt));
    nameAfterText();
    // A new text is measured as any other, wherever it stands.
    m_later = false;
    m_laterHeld = false;
    m_heights.clear();
    m_estimates.clear();
    m_slicedTo = 0;
    m_unpainted = QRegion();
    stopFollowing();
    // A short text's layout reports its new size; a long one's is estimated
    // when the layout asks.
    if (document()->characterCount() < estimatedFrom)
        return;
    updateGeometry();
    // Text put in ahead of the cursor carries it to the end, where showing
    // the view would lay all the text out to bring it into view: a cursor
    // that marks no selection goes back to the start.
    if (!textCursor().hasSelection() && textCursor().position() != 0)
        setTextCursor(QTextCursor(document()));
}

void ProseView::nameAfterText()
{
    // A view its caller has named keeps that name; the others are read by
    // their text, as a passage is. The text is taken once the change is
    // done, not at each of the many edits that fill a long one.
    if (m_namePending || accessibleName() != m_spokenText)
        return;
    m_namePending = true;
    QTimer::singleShot(0, this, [this] {
        m_namePending = false;
        if (accessibleName() != m_spokenText)
            return;
        // Named by its beginning past `estimatedFrom` characters: a text
        // growing a frame's share at a time (a passage of megabytes coming
        // in) would otherwise be read whole again at every frame, and a
        // name of megabytes is read by no one (its text is read through
        // its text interface).
        const int end = document()->characterCount() - 1;
        m_spokenText = SoftBreaks::text(document(), 0, end > estimatedFrom ? estimatedFrom : -1);
        if (end > estimatedFrom && !m_spokenText.isEmpty() && m_spokenText.back().isHighSurrogate())
            m_spokenText.chop(1);
        setAccessibleName(m_spokenText);
    });
}

int ProseView::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    QTextDocument* doc = document();
    if (estimates()) {
        // Never laid out whole here: estimated now, laid out in slices at
        // the width shown.
        if (!m_slices.isActive() && !m_laterHeld)
            m_slices.start();
        auto estimated = m_estimates.constFind(width);
        if (estimated == m_estimates.cend())
            estimated = m_estimates.insert(width, estimate(width));
        return *estimated;
    }
    // A height asked at a width other than the one shown is measured there
    // and the text laid back out at the shown width: the view keeps drawing
    // at its own width, and each width costs one layout until the text changes.
    const qreal shown = doc->textWidth();
    // Laid out only for an earlier question, not at a width the view took:
    // the view lays it out again once it has a width of its own.
    const bool drawn = shown > 0 && testAttribute(Qt::WA_Resized) && shown == viewport()->width();
    m_measuring = true;
    if (shown != width)
        doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    if (drawn && shown != width) {
        doc->setTextWidth(shown);
        // Laid out again now, while measuring: left for later, the layout
        // would report its size as a change of its own and ask again.
        doc->size();
    }
    m_measuring = false;
    m_heights.insert(width, height);
    return height;
}

int ProseView::leastHeight(int width, int enough) const
{
    const QTextDocument* doc = document();
    if (width <= 0)
        return 0;
    // A text measured later is not laid out before it is drawn, not even in
    // part: each of its paragraphs takes at least the lines its characters
    // fill, none narrower than the prose type's narrowest mark, each line as
    // tall as the type. (The passage a story opens at is then not laid out
    // a first time in a copy, a turn before it is laid out whole.)
    if (m_later) {
        const qreal narrowest = qMax<qreal>(0.5, proseAdvance(doc->defaultFont()).narrowest);
        const int line = int(QFontMetricsF(doc->defaultFont()).height());
        int height = 0;
        for (QTextBlock b = doc->begin(); b.isValid() && height < enough; b = b.next())
            height += int(qMax(1.0, std::floor((b.length() - 1) * narrowest / width))) * line;
        return std::min(enough, height);
    }
    if (estimates())
        return 0;
    // A copy of the document's first paragraphs (with its fonts, formats,
    // margins and wrapping): each paragraph below a paragraph only adds to
    // the height, so those first ones are a height the whole has at least.
    // Twice as many paragraphs each time, until they are enough.
    const int blocks = doc->blockCount();
    for (int kept = 1;; kept = qMin(kept * 2, blocks)) {
        const std::unique_ptr<QTextDocument> copy = firstParagraphs(doc, kept);
        copy->setTextWidth(width);
        const int height = int(std::ceil(copy->size().height()));
        if (height >= enough || kept >= blocks)
            return height;
    }
}

bool ProseView::estimates() const
{
    return m_later || document()->characterCount() >= estimatedFrom;
}

void ProseView::measureLater()
{
    if (m_later || document()->characterCount() < laterFrom || document()->characterCount() >= estimatedFrom)
        return;
    m_later = true;
    m_laterHeld = true;
    m_heights.clear();
    m_estimates.clear();
    m_slicedTo = 0;
    updateGeometry();
}

void ProseView::measureInBackground()
{
    if (!m_laterHeld)
        return;
    m_laterHeld = false;
    if (m_later && !m_heights.contains(int(document()->textWidth())))
        m_slices.start();
}

void ProseView::measureNow()
{
    if (!m_later)
        return;
    m_later = false;
    m_laterHeld = false;
    m_slices.stop();
    m_estimates.clear();
    m_slicedTo = 0;
    m_slicedWidth = -1;
    stopFollowing();
    updateGeometry();
}

void ProseView::placeViewport()
{
    if (document()->textWidth() <= 0)
        setViewportMargins(viewportMargins());
}

int ProseView::estimate(int width) const
{
    // Each paragraph as many lines as its characters fill at an average
    // advance, less half a word lost at each line's end; each line as tall
    // as the prose type's.
    const QTextDocument* doc = document();
    const QFontMetricsF metrics(doc->defaultFont());
    // A text measured later is laid out exactly a moment later: ordinary
    // prose does for its estimate.
    const QString sample = m_later ? QString() : doc->begin().text().left(2000);
    const qreal advance = m_later                ? proseAdvance(doc->defaultFont()).average
                          : sample.size() >= 200 ? metrics.horizontalAdvance(sample) / sample.size()
                                                 : metrics.averageCharWidth();
    const qreal perLine = qMax<qreal>(1.0, (width - 3 * advance) / qMax<qreal>(0.5, advance));
    const QTextBlockFormat first = doc->begin().blockFormat();
    const qreal spacing =
        first.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? first.lineHeight() : 0;
    const qreal line = metrics.height() + spacing;
    qreal height = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        height += std::ceil(qMax(1, b.length() - 1) / perLine) * line;
    return int(std::ceil(height));
}

void ProseView::measureSlice()
{
    QTextDocument* doc = document();
    // A text measured later takes the width it is shown at only now.
    const bool takesWidth = m_later && viewport()->width() > 0;
    const qreal width = takesWidth ? qreal(viewport()->width()) : doc->textWidth();
    if (width <= 0 || !estimates())
        return;
    if (m_heights.contains(int(width)))
        return;
    // Another text has laid out a slice in this pass: this one waits for the
    // next. (Taking a width lays most of a text out at once.)
    if (!takeSlicingPass()) {
        m_slices.start();
        return;
    }
    if (takesWidth && doc->textWidth() != width)
        doc->setTextWidth(width);
    if (width != m_slicedWidth) {
        m_slicedWidth = width;
        m_slicedTo = 0;
    }
    // A few thousand characters at a time, for a few milliseconds: Qt goes on
    // from where its own layout has come, so a slice may take a step of its.
    constexpr int sliceCharacters = 4096;
    constexpr qint64 sliceNanoseconds = 8'000'000;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int end = doc->characterCount() - 1;
    QElapsedTimer spent;
    spent.start();
    m_measuring = true;
    while (m_slicedTo < end && spent.nsecsElapsed() < sliceNanoseconds) {
        const QTextBlock block = doc->findBlock(qMin(m_slicedTo + sliceCharacters, end));
        layout->blockBoundingRect(block);
        m_slicedTo = block.position() + block.length();
    }
    m_measuring = false;
    if (m_slicedTo < end) {
        drawWhatIsLaidOut();
        m_slices.start();
        return;
    }
    // Laid out to its end: its size is now known without laying out more.
    const int exact = int(std::ceil(layout->documentSize().height()));
    m_heights.insert(int(width), exact);
    drawWhatIsLaidOut();
    // A text measured later is from now on measured as any other.
    m_later = false;
    m_laterHeld = false;
    const int shownHeight = height();
    if (exact == shownHeight) {
        emit measured();
        return;
    }
    // Wholly above a scroll area's view, the correction would move what is in
    // view: the view follows it once the area has taken the new height.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area || !area->viewport()->isAncestorOf(this))
            continue;
        const int foot = mapTo(area->viewport(), QPoint(0, shownHeight)).y();
        if (foot <= 0)
            keepFoot(area->verticalScrollBar(), area->viewport(), foot);
        break;
    }
    updateGeometry();
    emit measured();
}

void ProseView::keepFoot(QScrollBar* bar, QWidget* viewport, int foot)
{
    stopFollowing();
    m_followBar = bar;
    m_followViewport = viewport;
    m_followFoot = foot;
    m_following = {
        connect(bar, &QScrollBar::rangeChanged, this, &ProseView::followFoot),
        connect(bar, &QAbstractSlider::actionTriggered, this, &ProseView::stopFollowing)};
}

void ProseView::followFoot()
{
    // A view taken out of the area (a retired passage) has no foot there to keep.
    if (!m_followBar || !m_followViewport || !m_followViewport->isAncestorOf(this)) {
        stopFollowing();
        return;
    }
    const auto exact = m_heights.constFind(int(document()->textWidth()));
    if (exact == m_heights.cend() || height() != *exact)
        return; // the new height is not taken yet
    const int value =
        m_followBar->value() + mapTo(m_followViewport, QPoint(0, height())).y() - m_followFoot;
    if (value > m_followBar->maximum() || value < m_followBar->minimum())
        return; // nor the new range
    QScrollBar* bar = m_followBar;
    stopFollowing();
    bar->setValue(value);
}

void ProseView::stopFollowing()
{
    for (const QMetaObject::Connection& c : std::as_const(m_following))
        disconnect(c);
    m_following.clear();
    m_followBar = nullptr;
    m_followViewport = nullptr;
}

bool ProseView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Timer && m_slices.isActive() &&
        watched == document()->documentLayout())
        return true;
    return QTextEdit::eventFilter(watched, event);
}

void ProseView::resizeEvent(QResizeEvent* event)
{
    // A new width wraps the text anew: all of it is drawn again (the view
    // otherwise paints only what it gains, see drawOnlyChanges).
    if (event->oldSize().width() != event->size().width())
        viewport()->update();
    if (!event->oldSize().isValid() && document()->textWidth() == viewport()->width()) {
        // A view shown again (a settled passage takes over the streamed
        // prose) gets a resize with no old size, which QTextEdit takes for a
        // new width and lays the whole text out again. The text is laid out
        // at this width already: nothing about it changed.
        QResizeEvent same(event->size(), event->size());
        QTextEdit::resizeEvent(&same);
    } else if (m_laterHeld) {
        // Out of view and measured later: even taking a width lays most of
        // the text out at once. It takes its width as it is measured.
    } else if (estimates() && event->oldSize().width() != event->size().width()) {
        // QTextEdit would lay its text out down to its viewport's foot, which
        // (the view being as tall as its text) is all of it: a long text
        // takes the width alone, and is laid out as it is drawn and in the
        // background.
        document()->setTextWidth(viewport()->width());
    } else {
        QTextEdit::resizeEvent(event);
    }
    if (m_followBar)
        followFoot();
    // A long text at a new width is laid out there in the background.
    if (estimates() && !m_laterHeld && !m_heights.contains(int(document()->textWidth())))
        m_slices.start();
}

void ProseView::setPaintsPage(bool paints)
{
    m_paintsPage = paints;
    refreshOpacity();
}

bool ProseView::paintsPage() const
{
    return viewport()->testAttribute(Qt::WA_OpaquePaintEvent);
}

void ProseView::refreshOpacity()
{
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_paintsPage && PageBackground::under(this));
}

void ProseView::paintEvent(QPaintEvent* event)
{
    if (viewport()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter painter(viewport());
        PageBackground::paintUnder(viewport(), painter, event->region());
    }
    // Qt lays a text out down to whatever it draws: a long text still being
    // laid out in slices, shown at its foot (the newest passage, where the
    // reader reads), would be laid out whole before the window could answer
    // again. What lies below the part laid out so far is left for the
    // slices to reach, which draw it then (drawWhatIsLaidOut).
    const int laidOut = laidOutHeight();
    if (laidOut < 0 || event->region().boundingRect().bottom() < laidOut) {
        QTextEdit::paintEvent(event);
        return;
    }
    const QRegion ahead = event->region().intersected(QRect(0, laidOut, viewport()->width(), QWIDGETSIZE_MAX));
    m_unpainted += ahead;
    // A view no layout has asked for its height has no slices under way yet.
    if (!m_slices.isActive() && !m_laterHeld)
        m_slices.start();
    const QRegion ready = event->region().subtracted(ahead);
    if (ready.isEmpty())
        return;
    QPaintEvent readyPart(ready);
    QTextEdit::paintEvent(&readyPart);
}

int ProseView::laidOutHeight() const
{
    // Only a text laid out in slices (not one measured later: its layout
    // costs little) and only until it is measured at its width.
    QTextDocument* doc = document();
    if (doc->characterCount() < estimatedFrom || m_heights.contains(int(doc->textWidth())))
        return -1;
    // Qt's own first step lays out the text's first paragraph.
    const int through = m_slicedWidth == doc->textWidth() && m_slicedTo > 0 ? m_slicedTo - 1 : 0;
    return int(doc->documentLayout()->blockBoundingRect(doc->findBlock(through)).bottom());
}

void ProseView::drawWhatIsLaidOut()
{
    if (m_unpainted.isEmpty())
        return;
    const int laidOut = laidOutHeight();
    const QRegion ready =
        laidOut < 0 ? m_unpainted : m_unpainted.intersected(QRect(0, 0, viewport()->width(), laidOut));
    if (ready.isEmpty())
        return;
    m_unpainted -= ready;
    viewport()->update(ready);
}

void ProseView::showEvent(QShowEvent* event)
{
    refreshOpacity();
    // QTextEdit brings its cursor into view as it is first shown, laying the
    // text out to find it. This view is as tall as its text and never scrolls
    // itself: there is nothing to bring into view.
    QAbstractScrollArea::showEvent(event);
    if (m_carriedFrom < 0)
        return;
    // Shown where it was carried, over what it drew there: Qt would draw it
    // all again (it asks for its showing to be painted, once for the view
    // and once for its viewport, in the next pass of the event loop); only
    // the lines that changed are. What it asks for later, and all of it
    // where it is shown anew with its window, is drawn as ever.
    const int from = std::exchange(m_carriedFrom, -1);
    m_skipsShowingPaint = true;
    m_viewportSkipsShowingPaint = true;
    const QRect area = linesFrom(from, QRectF(QPointF(0, 0), QSizeF(viewport()->size()))).toAlignedRect();
    viewport()->update(area);
}

void ProseView::carryTo(QWidget* parent, int changedFrom)
{
    // A widget given a new parent is hidden, and has its area drawn again
    // under it: with updates held, it asks for nothing (and, hidden, for
    // nothing as they are let go again).
    setUpdatesEnabled(false);
    setParent(parent);
    setUpdatesEnabled(true);
    m_carriedFrom = std::max(0, changedFrom);
}

bool ProseView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        refreshOpacity();
    if (event->type() == QEvent::UpdateLater && std::exchange(m_skipsShowingPaint, false))
        return true;
    return QTextEdit::event(event);
}

bool ProseView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::UpdateLater && std::exchange(m_viewportSkipsShowingPaint, false))
        return true;
    // Paints follow the showing's requests (they are made at a lower
    // priority): from the first on, any request is drawn as ever.
    if (event->type() == QEvent::Paint || event->type() == QEvent::Hide)
        m_skipsShowingPaint = m_viewportSkipsShowingPaint = false;
    return QTextEdit::viewportEvent(event);
}

QMimeData* ProseView::createMimeDataFromSelection() const
{
    if (QMimeData* data = SoftBreaks::mimeData(textCursor()))
        return data;
    return QTextEdit::createMimeDataFromSelection();
}

QSize ProseView::sizeHint() const
{
    const int width = document()->textWidth() > 0 ? int(document()->textWidth()) : 400;
    if (m_heightLeftToLayout) {
        const auto known = m_heights.constFind(width);
        return {width, known != m_heights.cend() ? *known : 0};
    }
    return {width, heightForWidth(width)};
}

QSize ProseView::minimumSizeHint() const
{
    return {40, 0};
}

void ProseView::restyle()
{
    QPalette palette = this->palette();
    const QColor text = m_color.resolve();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    viewport()->update();
}
