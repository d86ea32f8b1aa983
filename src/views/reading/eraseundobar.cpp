/*
 * Puts up a notice for a pending erase whose "Undo" button asks the store to take the erase back.
 * The constructor does all the work: it lays the notice on an opaque band, then, unless reduced
 * motion is on, grows and fades the bar in over 200 ms. The store is held by reference, so it must
 * outlive the bar.
 */
#include "eraseundobar.h"

#include "motionpreference.h"
#include "notice.h"
#include "storystore.h"
#include "theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// The page colour behind the notice, so the column does not show through.
class PageBand : public QWidget
{
public:
    explicit PageBand(QWidget* parent) : QWidget(parent)
    {
        // The colour is resolved at each paint, so a repaint is enough to follow a theme change.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Ink::page.resolve()); }
};

} // namespace

EraseUndoBar::EraseUndoBar(StoryStore& store, Store::PendingErase pending, QWidget* parent)
    : QWidget(parent), m_store(store), m_pending(std::move(pending))
{
    setObjectName(QStringLiteral("passage.undoErase"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* band = new PageBand(this);
    outer->addWidget(band);
    auto* inner = new QVBoxLayout(band);
    inner->setContentsMargins(20, 0, 20, 10);
    m_notice = new Notice({.kind = Notice::Kind::info,
                           .message = message(int(m_pending.sequence)),
                           .actionTitle = QStringLiteral("Undo"),
                           .action =
                               [this] {
                                   // Set before the call, so whatever runs inside undoErase
                                   // already finds the bar marked as undone.
                                   m_undone = true;
                                   m_store.undoErase();
                               }},
                          band);
    inner->addWidget(m_notice);
    setAccessibleName(message(int(m_pending.sequence)));

    // Leaving here means no effect and no height cap are ever set: the bar stands at full height
    // at once.
    if (MotionPreference::reduceMotion())
        return;
    // Slides up out of the dock while it fades in.
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    auto* group = new QParallelAnimationGroup(this);
    auto* opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setDuration(200);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    auto* height = new QPropertyAnimation(this, "maximumHeight", group);
    height->setDuration(200);
    height->setStartValue(0);
    // Measured after the notice is in the layout, so its text and the margins count.
    height->setEndValue(sizeHint().height());
    height->setEasingCurve(QEasingCurve::OutCubic);
    connect(group, &QAbstractAnimation::finished, this, [this] {
        // Without lifting the cap, a notice that later needs more height, say in a narrower
        // column, would be cut off.
        setMaximumHeight(QWIDGETSIZE_MAX);
        setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
