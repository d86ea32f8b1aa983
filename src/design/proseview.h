#pragma once

// Passage prose on screen: one read-only, selectable text whose height follows
// its width, drawn from a QTextDocument filled through Prose. It never scrolls
// itself; the column around it does.
//
// Qt lays a whole document out to know its height, which for a long text (a
// megabyte took half a second) would freeze the window at each new width. A
// text of `estimatedFrom` characters or more is first given a height
// estimated from its paragraphs' lengths, and laid out in the background in
// short slices at the width it is shown; its exact height then replaces the
// estimate, and a scroll area it lies wholly above is scrolled by the
// difference, so what the reader sees does not move. A text the reader does
// not see yet can be measured so too (measureLater), when it is long enough
// for its layout to matter.

#include "ink.h"

#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QTextEdit>
#include <QTimer>

#include <optional>

class QScrollBar;

class ProseView : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int estimatedFrom = 65536;
    // Texts shorter than this are measured at once even when asked to be
    // measured later: their layout costs less than the estimate's correction.
    static constexpr int laterFrom = 4096;

    // The prose type at `pointSize`, in `color`.
    explicit ProseView(qreal pointSize = 18, AdaptiveColor color = Ink::prose, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the height at `width` is known exactly (rather than estimated).
    bool isMeasured(int width) const { return m_heights.contains(width); }
    // A height the text has at least at `width`, found without laying the
    // whole text out there: the height of its first paragraphs, laid out in
    // a copy until they reach `enough` (the rest only adds to it); for a text
    // measured later, the lines its characters fill at the least, found
    // without laying any of it out; 0 for a text too long to copy.
    int leastHeight(int width, int enough) const;
    // Places the viewport before the text is first measured. QTextEdit does it
    // when its text first reports a size, and then lays the whole text out
    // again at the viewport's width of that moment (a new widget's 100 pixels).
    void placeViewport();

    // For a view in a box layout whose widget's hint follows its width: such
    // a layout asks heightForWidth at the width it gives and keeps only the
    // width of this view's hint. The hint's height is then the one already
    // known at that width, or none, so that asking for the hint does not lay
    // the whole text out at a width the view may never be shown at.
    void setHeightLeftToLayout(bool left) { m_heightLeftToLayout = left; }

    // For a text out of view as it is first shown (a passage above the place
    // a story opens at): its height is estimated, as a long text's is, until
    // measureInBackground() has the text laid out in the background at the
    // width it is shown, its exact height then taking the estimate's place
    // without moving what is in view. Until then, or until the text changes,
    // measuresLater() holds.
    void measureLater();
    void measureInBackground();
    bool measuresLater() const { return m_later; }
    // A text measured later after all (it came into view before it was laid
    // out): its height is measured when next asked, at once.
    void measureNow();

    // Hands the view to `parent`, which shows it in the same place on the
    // screen, in this turn of the event loop, drawn as it is now up to the
    // position `changedFrom` of its text. Leaving, it asks for nothing under
    // it to be drawn again, and shown there, for its lines from the one above
    // `changedFrom`'s down only (a passage settling where it was written).
    void carryTo(QWidget* parent, int changedFrom);
    // Carried, and not yet shown in its new place.
    bool isCarried() const { return m_carriedFrom >= 0; }

    // For a view with nothing under it but the page (PageBackground), while
    // its text changes often (a passage being written): it paints the page
    // under its text itself and is opaque, so a change of its text draws
    // only the lines changed, and nothing under them. Off by default, and
    // where no page holds the view.
    void setPaintsPage(bool paints);
    bool paintsPage() const;

signals:
    // The exact height at the shown width replaced an estimate.
    void measured();

protected:
    // A selection across a long paragraph's soft breaks is copied as the
    // text it was (see SoftBreaks).
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void repaintText(const QRectF& changed);

private:
    void drawOnlyChanges();
    // Opaque while it paints the page and lies on one.
    void refreshOpacity();
    // Of the text as laid out, the area from the line above the one
    // `position` is on down to the end, in the viewport's coordinates.
    QRectF linesFrom(int position, QRectF area) const;
    void restyle();
    int estimate(int width) const;
    // The height is estimated until the background layout has measured it.
    bool estimates() const;
    // Lays the text out a slice further at the shown width; at its end, the
    // height there is known.
    void measureSlice();
    void textChanged();
    // How far down the text is laid out while it is laid out in slices
    // (viewport pixels); -1 when it is drawn as any text.
    int laidOutHeight() const;
    // Asks for what was left undrawn (paintEvent) and is now laid out.
    void drawWhatIsLaidOut();
    // Names the view after its text (its beginning, past estimatedFrom
    // characters), unless its caller gave it a name.
    void nameAfterText();
    // Scrolls `bar` so that this view's foot stays `foot` pixels from the top
    // of `viewport` once its new height is taken; stops when done, or when
    // the reader scrolls or the text changes.
    void keepFoot(QScrollBar* bar, QWidget* viewport, int foot);
    void followFoot();
    void stopFollowing();

    AdaptiveColor m_color;
    mutable QHash<int, int> m_heights;   // width → height, for the text as it is
    mutable QHash<int, int> m_estimates; // width → estimated height, for a long text
    mutable bool m_measuring = false;
    mutable QTimer m_slices;
    int m_slicedTo = 0;       // how far the background layout has come
    qreal m_slicedWidth = -1; // at which width
    // The page a long text being put in was laid out on, held while the
    // edit ends (see the constructor).
    std::optional<QSizeF> m_heldPage;
    // Asked to be drawn while still beyond the part laid out (viewport pixels).
    QRegion m_unpainted;
    QPointer<QScrollBar> m_followBar;
    QPointer<QWidget> m_followViewport;
    int m_followFoot = 0;
    int m_changedFrom = -1; // where the edit being made begins, while it is made
    int m_carriedFrom = -1; // carried: where its text changed since it was last drawn
    // Shown where it was carried: the paints its showing asks for, of the
    // view and of its viewport, that are not made (what changed is).
    bool m_skipsShowingPaint = false;
    bool m_viewportSkipsShowingPaint = false;
    QString m_spokenText;   // the name this view gave itself from its text
    bool m_namePending = false;
    bool m_heightLeftToLayout = false;
    bool m_paintsPage = false;
    bool m_later = false;
    bool m_laterHeld = false; // measured later, not yet in the background
    QList<QMetaObject::Connection> m_following;
};
