#pragma once

// The drawn scrollbar: a slim accent thumb at the trailing edge that shows while
// the content moves, fades shortly after it stops, widens and brightens under
// the pointer, and can be dragged. While the content is taller than the area
// a faint thumb stays at rest, so the reader sees there is more without
// scrolling first. It reads and drives the (hidden) vertical QScrollBar of a
// scroll area through a ScrollTrack.

#include "ink.h"
#include "scrolltrack.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;
class QApplication;
class QScrollBar;

class DrawnScrollbar : public QWidget {
    Q_OBJECT
public:
    // Hides `area`'s own indicators and lays the drawn bar over its trailing edge.
    static DrawnScrollbar* attach(QAbstractScrollArea* area, Clock& clock = Clock::system());

    ScrollTrack* track() const { return m_track; }
    // The length the thumb travels in: the visible height less 10.
    qreal span() const;
    // The thumb's opacity while the bar is hidden and the content overflows.
    static constexpr qreal restingOpacity = 0.26;
    // Opacity and capsule width as drawn now.
    qreal shownOpacity() const;
    qreal capsuleWidth() const { return m_track->isLive() ? 7 : 3; }
    bool takesHits() const { return m_track->isShowing() && m_track->canScroll(); }
    // Reads the scroll bar into the track.
    void measure();
    // Ends a running fade at once (for still pictures).
    void settle();
    qreal drawnOpacity() const { return m_drawnOpacity; }
    // For a bar with nothing under it but the page (PageBackground), its
    // content keeping a margin clear where it lies: it paints the page under
    // its thumb itself and is opaque, so a thumb that moves or fades draws
    // the bar alone, and nothing of the content under it. Off by default,
    // and where no page holds the bar.
    void setPaintsPage(bool paints);
    bool paintsPage() const { return testAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    DrawnScrollbar(QAbstractScrollArea* area, Clock& clock);
    void place();
    void refreshHits();
    // Fades the drawn opacity toward shownOpacity(): quickly when the bar
    // appears or is held, slowly when it vanishes.
    void fade();
    // The area the thumb is drawn in now, a pixel around it.
    QRect thumbBounds() const;
    // Asks for the thumb to be drawn again where it was drawn and where it
    // is now; when it is to be drawn `asBefore` (only moved, if at all), not
    // while it stands where it stood to the pixel. The rest of the bar is
    // clear and never drawn again: a column growing under a reader (a
    // passage being written) moves the thumb a pixel now and then, and
    // redrawing the bar's whole height would draw all that lies under it.
    void redrawThumb(bool asBefore);

    // The area owns this bar (its parent), so it outlives it; compared by address
    // only while it is being torn down.
    QAbstractScrollArea* m_area;
    QWidget* m_viewport;
    ScrollTrack* m_track;
    bool m_pointed = false;
    std::optional<qreal> m_grabbed;
    qreal m_pressY = 0;
    qreal m_drawnOpacity = 0;
    QRect m_thumbShown; // thumbBounds() as last asked to be drawn
    // A fade step is drawn at most this often (and at the fade's end): the
    // thumb is drawn over whatever lies under it, which is drawn with it.
    static constexpr int fadeFrameMs = 66;
    QElapsedTimer m_fadeDrawn;
    // The opacity drawn last in a fade, and the least change drawn before its end.
    qreal m_fadeDrawnOpacity = 0;
    static constexpr qreal fadeLeastStep = 0.06;
    bool m_paintsPage = false;
    class QVariantAnimation* m_fade;
};

// The shared vertical scroll container: its content spans the visible width,
// and never more (a long word or a wide row is squeezed into the column, not
// pushed out of sight past its edge), and the drawn scrollbar replaces the
// platform's indicators.
class ScrollPane : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollPane(QWidget* content = nullptr, Clock& clock = Clock::system(), QWidget* parent = nullptr);
    DrawnScrollbar* bar() const { return m_bar; }
    ScrollTrack* track() const { return m_bar->track(); }
    // Content that goes on below the visible part fades into `ground` over
    // the last `fadeHeight` points of the pane, so a row cut by the pane's
    // lower edge never reads as cut off mid-line there (nor as part of what
    // lies beneath the pane's edge). None (the default): no fade.
    void setLowerFade(std::optional<AdaptiveColor> ground);
    // The fade's widget while the pane has one, shown exactly while more content lies below.
    QWidget* lowerFade() const { return m_lowerFade; }
    static constexpr int fadeHeight = 28;
    // The height that shows the whole content at `width` with nothing to
    // scroll. (The area's own size hint stops at a couple of dozen lines, so
    // a window sized by it would scroll content it had room for.)
    int wholeHeight(int width) const;

    // QScrollArea's hint: the content's hint when first asked, with the
    // frame, at most 36 by 24 lines. For content whose hint gives only its
    // width (WidthHintBox), the height is the content's at that width: none
    // is measured when the box's least height already reaches the cap.
    QSize sizeHint() const override;

    // Keeps the keyboard's place in view across `app` (Kit::install calls it
    // once): a control that takes the focus from the reader's keys (Tab,
    // Shift+Tab, a mnemonic) is scrolled into view in every scroll area
    // around it, the innermost first, wherever the focus came from (Tab
    // wrapping round from a sheet's bar into its pane, say); a text box
    // taller than the view shows its caret. A control taken by a click,
    // given the focus by the screen itself (which brings into view what it
    // means to show, revealInScroll), or given it back as its window comes
    // to the front, is left where it is; so is a box taller than the view
    // while part of it shows.
    static void followFocus(QApplication& app);
    // The space kept above and below a control brought into view, enough
    // for its focus ring and the pane's lower fade.
    static constexpr int focusMargin = fadeHeight + 4;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Sizes content whose height follows its width (wrapped text) by that
    // height at the visible width, never by its minimum size hint, which
    // measures it at its narrowest and so as taller than it is.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab brings the next control into view (followFocus); but when focus
    // only leaves a control that was just disabled (a button busy after its
    // own press), the next control takes it where it is, so nothing moves
    // under the pointer, and a guarded button's focus goes to none (its
    // guard keeps it near).
    bool focusNextPrevChild(bool next) override;

private:
    // Bounds the content's width by the visible width, and lets its height
    // be the one it has at that width.
    void fitContentWidth();

    DrawnScrollbar* m_bar;
    QWidget* m_lowerFade = nullptr;
    // The content's height at its hint's width, as first asked (the area
    // keeps the content's hint from then on, until it is given other content).
    mutable QPointer<const QWidget> m_hinted;
    mutable int m_hintedHeight = 0;
};

// Scrolls every scroll area around `widget` so that it is in view, now and
// again once pending layouts have run (a notice that has just appeared has
// no place yet). For whatever takes focus or reports a failure.
void revealInScroll(QWidget* widget);
