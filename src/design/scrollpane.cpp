#include "scrollpane.h"

#include "clickguard.h"
#include "kit.h"
#include "pagebackground.h"
#include "theme.h"
#include "widthhintbox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

DrawnScrollbar* DrawnScrollbar::attach(QAbstractScrollArea* area, Clock& clock)
{
    return new DrawnScrollbar(area, clock);
}

DrawnScrollbar::DrawnScrollbar(QAbstractScrollArea* area, Clock& clock)
    : QWidget(area), m_area(area), m_viewport(area->viewport()), m_track(new ScrollTrack(clock, this)),
      m_fade(new QVariantAnimation(this))
{
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_drawnOpacity = v.toReal();
        // Fifteen steps a second, the last one always: a fade this short of
        // a bar this thin looks as smooth, at a quarter of the frames.
        // And a step only once it shows: a fade between the resting and the
        // shown thumb (each line a passage being written gains flashes it)
        // changes it too little for more.
        const bool last = qFuzzyCompare(m_drawnOpacity + 1, m_fade->endValue().toReal() + 1);
        if (!last && m_fadeDrawn.isValid() &&
            (m_fadeDrawn.elapsed() < fadeFrameMs || std::abs(m_drawnOpacity - m_fadeDrawnOpacity) < fadeLeastStep))
            return;
        m_fadeDrawn.start();
        m_fadeDrawnOpacity = m_drawnOpacity;
        redrawThumb(false);
    });
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lists scroll by pixels, so the scroll bar's numbers are heights.
    if (auto* view = qobject_cast<QAbstractItemView*>(area))
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAttribute(Qt::WA_Hover);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &DrawnScrollbar::measure);
    connect(bar, &QScrollBar::rangeChanged, this, &DrawnScrollbar::measure);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);

    QPointer<QScrollBar> weak(bar);
    m_track->seek = [weak](qreal p) {
        if (!weak)
            return;
        const qreal clamped = qBound<qreal>(0, p, 1);
        weak->setValue(weak->minimum() + qRound(clamped * (weak->maximum() - weak->minimum())));
    };
    connect(m_track, &ScrollTrack::readingChanged, this, [this] {
        refreshHits();
        fade();
        redrawThumb(true);
    });
    connect(m_track, &ScrollTrack::showingChanged, this, [this] {
        refreshHits();
        fade();
    });
    connect(m_track, &ScrollTrack::liveChanged, this, &DrawnScrollbar::fade);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    place();
    refreshHits();
    measure();
    show();
    raise();
}

void DrawnScrollbar::measure()
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    const qreal range = bar->maximum() - bar->minimum();
    m_track->report({range + bar->pageStep(), qreal(bar->pageStep()), qreal(bar->value() - bar->minimum())});
}

qreal DrawnScrollbar::span() const
{
    return qMax<qreal>(0, m_track->reading().window - 10);
}

qreal DrawnScrollbar::shownOpacity() const
{
    if (!m_track->canScroll())
        return 0;
    if (!m_track->isShowing())
        return restingOpacity;
    return m_track->isLive() ? 0.72 : 0.42;
}

void DrawnScrollbar::fade()
{
    const qreal target = shownOpacity();
    if (qFuzzyCompare(target + 1, m_drawnOpacity + 1) && m_fade->state() != QAbstractAnimation::Running)
        return;
    if (m_fade->state() == QAbstractAnimation::Running && qFuzzyCompare(m_fade->endValue().toReal() + 1, target + 1))
        return;
    m_fade->stop();
    m_fade->setDuration(target < m_drawnOpacity ? 400 : 120);
    m_fade->setStartValue(m_drawnOpacity);
    m_fade->setEndValue(target);
    m_fade->start();
}

QRect DrawnScrollbar::thumbBounds() const
{
    if (m_drawnOpacity <= 0)
        return {};
    const ScrollTrack::Thumb thumb = m_track->thumb(span());
    const qreal w = capsuleWidth();
    return QRectF(width() - w, thumb.start + 5, w, thumb.length).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void DrawnScrollbar::redrawThumb(bool asBefore)
{
    const QRect now = thumbBounds();
    if (asBefore && now == m_thumbShown)
        return;
    update(QRegion(now) | m_thumbShown);
    m_thumbShown = now;
}

void DrawnScrollbar::settle()
{
    if (m_fade->state() == QAbstractAnimation::Running)
        m_fade->setCurrentTime(m_fade->duration());
    m_fade->stop();
    m_drawnOpacity = shownOpacity();
    update();
}

void DrawnScrollbar::refreshHits()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !takesHits());
}

void DrawnScrollbar::place()
{
    const QRect vp = m_area->viewport()->geometry();
    // A 13-wide hit area whose trailing edge keeps 3 from the viewport's edge.
    setGeometry(vp.right() + 1 - 16, vp.top(), 13, vp.height());
    raise();
}

bool DrawnScrollbar::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_area || watched == m_viewport)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
        place();
        measure();
    }
    return QWidget::eventFilter(watched, event);
}

void DrawnScrollbar::enterEvent(QEnterEvent* event)
{
    m_pointed = true;
    m_track->hold(true);
    QWidget::enterEvent(event);
}

void DrawnScrollbar::leaveEvent(QEvent* event)
{
    m_pointed = false;
    m_track->hold(m_grabbed.has_value());
    QWidget::leaveEvent(event);
}

void DrawnScrollbar::mousePressEvent(QMouseEvent* event)
{
    m_grabbed = m_track->progress();
    m_pressY = event->position().y();
    m_track->hold(true);
    event->accept();
}

void DrawnScrollbar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_grabbed)
        return;
    const qreal s = span();
    const qreal thumb = m_track->thumb(s).length;
    if (m_track->seek)
        m_track->seek(*m_grabbed + (event->position().y() - m_pressY) / qMax<qreal>(s - thumb, 1));
    event->accept();
}

void DrawnScrollbar::mouseReleaseEvent(QMouseEvent* event)
{
    m_grabbed.reset();
    m_track->hold(m_pointed);
    event->accept();
}

void DrawnScrollbar::setPaintsPage(bool paints)
{
    m_paintsPage = paints;
    setAttribute(Qt::WA_OpaquePaintEvent, m_paintsPage && PageBackground::under(this));
}

bool DrawnScrollbar::event(QEvent* event)
{
    // Whether a page holds it is known once it stands in its window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        setPaintsPage(m_paintsPage);
    return QWidget::event(event);
}

void DrawnScrollbar::paintEvent(QPaintEvent* event)
{
    const qreal opacity = m_drawnOpacity;
    if (paintsPage()) {
        QPainter page(this);
        PageBackground::paintUnder(this, page, event->region());
    }
    if (opacity <= 0)
        return;
    QPainter p(this);
    const ScrollTrack::Thumb thumb = m_track->thumb(span());
    const qreal w = capsuleWidth();
    const QRectF capsule(width() - w, thumb.start + 5, w, thumb.length);
    p.setOpacity(opacity);
    Kit::fillRounded(p, capsule, w / 2, Theme::paletteFor(this).base.resolve());
}

ScrollPane::ScrollPane(QWidget* content, Clock& clock, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true); // the content spans the visible width
    if (content)
        setWidget(content);
    viewport()->setAutoFillBackground(false);
    // A pane is no Tab stop of its own: Tab goes to the controls in it and
    // brings each into view, and a nameless pane would be told as focused
    // with nothing to say. A pane read as a whole (named) takes focus again.
    setFocusPolicy(Qt::NoFocus);
    m_bar = DrawnScrollbar::attach(this, clock);
}

namespace {

// The lower edge of a pane whose content goes on below: a band that fades
// from clear to the pane's ground. It lies over the viewport's lower edge,
// beneath the drawn bar, and takes no click, no focus and no part in what
// assistive technology reads.
class LowerFade final : public QWidget {
public:
    LowerFade(QAbstractScrollArea* area, AdaptiveColor ground)
        : QWidget(area), m_viewport(area->viewport()), m_bar(area->verticalScrollBar()), m_ground(ground)
    {
        setObjectName(QStringLiteral("scroll.lowerFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Kit::hideFromAccessibility(this);
        QScrollBar* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &LowerFade::follow);
        connect(bar, &QScrollBar::rangeChanged, this, &LowerFade::follow);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
        m_viewport->installEventFilter(this);
        follow();
    }
    void setGround(AdaptiveColor ground)
    {
        m_ground = ground;
        update();
    }
    void follow()
    {
        // The viewport and bar are read through pointers of their own: while
        // the area is taken down, its viewport still reports its last events.
        if (!m_viewport || !m_bar)
            return;
        const QRect vp = m_viewport->geometry();
        const int height = qMin(ScrollPane::fadeHeight, vp.height() / 3);
        setGeometry(vp.left(), vp.bottom() + 1 - height, vp.width(), height);
        setVisible(m_bar->value() < m_bar->maximum());
        raise();
        // The drawn bar stays above the fade.
        if (auto* drawn = parentWidget()->findChild<DrawnScrollbar*>(QString(), Qt::FindDirectChildrenOnly))
            drawn->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            follow();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor ground = m_ground.resolve();
        QColor clear = ground;
        clear.setAlpha(0);
        // The last line is the ground itself.
        QLinearGradient band(0, 0, 0, qMax(1, height() - 1));
        band.setColorAt(0, clear);
        band.setColorAt(1, ground);
        p.fillRect(rect(), band);
    }

private:
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    AdaptiveColor m_ground;
};

// The content's own maximum width, kept while the pane bounds it.
const char* const ownMaximumWidth = "scrollPane.ownMaximumWidth";
} // namespace

void ScrollPane::resizeEvent(QResizeEvent* event)
{
    // Before the area sizes its content for the new viewport.
    fitContentWidth();
    QScrollArea::resizeEvent(event);
}

void ScrollPane::fitContentWidth()
{
    QWidget* content = widget();
    if (!content || !widgetResizable())
        return;
    QVariant own = content->property(ownMaximumWidth);
    if (!own.isValid()) {
        own = content->maximumWidth();
        content->setProperty(ownMaximumWidth, own);
    }
    const int width = qMin(own.toInt(), qMax(0, viewport()->width()));
    if (content->maximumWidth() != width)
        content->setMaximumWidth(width);
    // The area makes its content at least as tall as its minimum size hint,
    // and a layout of wrapped rows takes that at its narrowest width: the
    // rows would end well above the content's lower edge and the space below
    // them scroll. Its height at the visible width is the one it needs.
    const bool followsWidth =
        content->layout() ? content->layout()->hasHeightForWidth() : content->sizePolicy().hasHeightForWidth();
    if (followsWidth && content->sizePolicy().verticalPolicy() != QSizePolicy::Ignored) {
        QSizePolicy policy = content->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Ignored);
        content->setSizePolicy(policy);
    }
}

bool ScrollPane::eventFilter(QObject* watched, QEvent* event)
{
    // Content set after the pane was made, or whose rows changed, before the
    // area measures it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        fitContentWidth();
    return QScrollArea::eventFilter(watched, event);
}

void ScrollPane::setLowerFade(std::optional<AdaptiveColor> ground)
{
    if (!ground) {
        delete m_lowerFade;
        m_lowerFade = nullptr;
        return;
    }
    if (auto* fade = static_cast<LowerFade*>(m_lowerFade)) {
        fade->setGround(*ground);
        return;
    }
    m_lowerFade = new LowerFade(this, *ground);
}

int ScrollPane::wholeHeight(int width) const
{
    const int frame = 2 * frameWidth();
    const QWidget* content = widget();
    if (!content)
        return frame;
    const int inner = width - frame;
    if (QLayout* layout = content->layout())
        layout->activate();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return qMax(height, content->minimumSizeHint().height()) + frame;
}

QSize ScrollPane::sizeHint() const
{
    const QSize hint = QScrollArea::sizeHint();
    const auto* box = dynamic_cast<const WidthHintBox*>(widget());
    if (!box || !widgetResizable() || !box->layout())
        return hint;
    // What the area adds to the content's height, and its cap.
    int added = 2 * frameWidth();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        added += horizontalScrollBar()->sizeHint().height();
    const int cap = 24 * fontMetrics().height();
    if (m_hinted != box) {
        m_hinted = box;
        const int enough = cap - added;
        const int floor = box->heightFloor(box->sizeHint().width(), enough);
        // The height a plain container's hint has: its layout's at the hint's width.
        m_hintedHeight = floor >= enough ? floor : box->layout()->totalSizeHint().height();
    }
    return {hint.width(), qMin(m_hintedHeight + added, cap)};
}

namespace {

// Set while the focus leaves a control that was just disabled: the control
// after it takes the focus where it stands.
bool keepingPlace = false;

// Scrolls one axis of a scroll area so that the span [start, end) of its
// content shows with `margin` on either side (as much as fits). A span
// longer than the view is left alone while part of it shows, else its
// start is brought in.
void bringSpanIn(QScrollBar* bar, int shownStart, int view, int start, int end, int margin)
{
    const int shownEnd = shownStart + view;
    const int length = end - start;
    if (length > view) {
        if (end > shownStart && start < shownEnd)
            return;
        bar->setValue(bar->value() + start - margin - shownStart);
        return;
    }
    margin = qMin(margin, (view - length) / 2);
    if (start - margin < shownStart)
        bar->setValue(bar->value() + start - margin - shownStart);
    else if (end + margin > shownEnd)
        bar->setValue(bar->value() + end + margin - shownEnd);
}

// Brings the focused `widget` into view in every scroll area around it, the
// innermost first (an outer area then sees where the inner one put it).
void revealFocus(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(widget))
            continue;
        if (QLayout* layout = content->layout())
            layout->activate();
        const QSize view = area->viewport()->size();
        QRect target(widget->mapTo(content, QPoint(0, 0)), widget->size());
        // A text box taller than the view shows where its caret is.
        if (target.height() > view.height()) {
            const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            if (caret.isValid() && caret != widget->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect())
                target = QRect(widget->mapTo(content, caret.topLeft()), caret.size());
        }
        const QPoint shown = -content->pos();
        bringSpanIn(area->verticalScrollBar(), shown.y(), view.height(), target.top(), target.bottom() + 1,
                    ScrollPane::focusMargin);
        bringSpanIn(area->horizontalScrollBar(), shown.x(), view.width(), target.left(), target.right() + 1, 8);
    }
}

// Follows FocusIn across the application (see ScrollPane::followFocus).
class FocusInView final : public QObject {
public:
    explicit FocusInView(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType() || keepingPlace)
            return false;
        // Only the reader's keys: focus the screen moves itself comes with
        // what the screen brings into view (a problem next to the control,
        // revealInScroll), which it must not undo.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            break;
        default:
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != QApplication::focusWidget())
            return false;
        revealFocus(widget);
        // Again once pending layouts have run: a control just shown (a
        // sheet's first field as it opens) has no place of its own yet.
        QTimer::singleShot(0, widget, [widget] {
            if (widget == QApplication::focusWidget())
                revealFocus(widget);
        });
        return false;
    }
};

} // namespace

void ScrollPane::followFocus(QApplication& app)
{
    static QPointer<QApplication> followed;
    if (followed == &app)
        return;
    followed = &app;
    new FocusInView(app);
}

bool ScrollPane::focusNextPrevChild(bool next)
{
    const QWidget* leaving = window()->focusWidget();
    if (leaving && !leaving->isEnabled() && isAncestorOf(leaving)) {
        // A guarded button keeps the focus near by itself (ClickGuard): the
        // next control never holds it, not even for a moment a screen
        // reader would announce.
        if (ClickGuard::isGuarded(qobject_cast<const QAbstractButton*>(leaving)))
            return false;
        const QScopedValueRollback keep(keepingPlace, true);
        return QWidget::focusNextPrevChild(next);
    }
    // The control that takes the focus is brought into view as it does
    // (followFocus), whether or not it is in this pane.
    return QWidget::focusNextPrevChild(next);
}

namespace {

void revealNow(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        if (QLayout* layout = area->widget()->layout())
            layout->activate();
        area->ensureWidgetVisible(widget, 0, 24);
    }
}

} // namespace

void revealInScroll(QWidget* widget)
{
    if (!widget)
        return;
    revealNow(widget);
    QTimer::singleShot(0, widget, [widget] { revealNow(widget); });
}
