/*
 * Loads a scene picture's bytes, decodes them and paints the result in a rounded box, with the
 * caption and detail line stacked below. The view owns the texts and the loading, while the box
 * keeps the outcome, works out its own size and paints a picture, a spinner or a notice. Control
 * runs in a circle: a load ends in the box's `setState`, and a paint that finds its picture let go
 * signals the view to load again. Loading suspends twice, so what it relied on is checked anew
 * after each wait.
 */
#include "sceneimageview.h"

#include "fonts.h"
#include "imagedecode.h"
#include "inklabel.h"
#include "kit.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The picture, its caption and its detail line are one element for
// assistive technology: a picture read by its caption, with what the stack
// shows besides (the notice in place of a picture that did not arrive, the
// style and seed) as its description. The box, the caption's label and the
// detail line inside are no elements of their own, so the picture is met
// once, not as a nameless box and its caption again after it.
class SceneImageAccessible final : public QAccessibleWidget {
public:
    explicit SceneImageAccessible(SceneImageView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because the factory in the view's constructor makes this interface for a
        // `SceneImageView` and nothing else.
        if (kind == QAccessible::Description)
            return static_cast<const SceneImageView*>(widget())->description();
        // The name comes from here too: the base class reads the accessible name that
        // `refreshTexts` sets.
        return QAccessibleWidget::text(kind);
    }
};

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), m_held(this), m_ticker(new SpinTicker(this))
{
    setObjectName(QStringLiteral("reader.illustration"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Colours are resolved during each paint, so a change of theme needs a repaint and no stored
    // colour to be renewed.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// For a column of 640, a ratio of 1.5 and a greatest height of 180, the width is min(640, 270) =
// 270 and the height 180. With no finite limit it is 640 by about 426.7. A ratio that is zero,
// negative or not finite counts as 1.5, and the height limit is then not applied.
QSizeF PictureBox::boxSize(qreal columnWidth, qreal aspect, qreal maxHeight)
{
    qreal width = std::max<qreal>(columnWidth, 0);
    if (aspect > 0 && std::isfinite(aspect) && std::isfinite(maxHeight))
        width = std::min(width, aspect * maxHeight);
    const qreal ratio = aspect > 0 && std::isfinite(aspect) ? aspect : 1.5;
    return {width, width / ratio};
}

void PictureBox::setState(const QImage& rendered, qreal aspect, bool failed)
{
    // Compared before the ratio is overwritten. The box's size depends on the ratio and not on the
    // pixels, so a new picture of the same ratio needs no new layout.
    const bool resized = aspect != m_aspect;
    m_aspect = aspect;
    // A picture past the whole budget is one that cannot be shown.
    m_failed = !m_held.hold(rendered) || failed;
    // Any outcome ends the outstanding request, so a later letting go can ask once more.
    m_wanted = false;
    m_ticker->setSpinning(isVisible() && !hasPicture() && !m_failed);
    if (resized)
        updateGeometry();
    update();
}

void PictureBox::setMaxHeight(qreal maxHeight)
{
    if (maxHeight == m_maxHeight)
        return;
    m_maxHeight = maxHeight;
    updateGeometry();
    update();
}

DecodeBound PictureBox::decodeBound() const
{
    // The column's width limit is set on an ancestor. The height allowed
    // follows the window's, so the screen's is the most it can become.
    qreal widest = QWIDGETSIZE_MAX;
    // The narrowest limit from the box up to its window wins: one ancestor held to 700 among
    // unlimited ones gives 700.
    for (const QWidget* at = this; at; at = at->parentWidget())
        widest = std::min<qreal>(widest, at->maximumWidth());
    return {.device = ImageDecode::deviceBound(this, QSizeF(widest, QWIDGETSIZE_MAX)),
            .fills = false};
}

QRectF PictureBox::boxRect() const
{
    const QSizeF size = boxSize(width(), m_aspect, m_maxHeight);
    return {0, 0, size.width(), size.height()};
}

QSize PictureBox::sizeHint() const
{
    const QSizeF size = boxSize(640, m_aspect, m_maxHeight);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int PictureBox::heightForWidth(int width) const
{
    // Uses the same sum as `boxRect`, so the row is as tall as what is painted. Rounding up keeps
    // the last partial pixel: 426.7 becomes 427.
    return int(std::ceil(boxSize(width, m_aspect, m_maxHeight).height()));
}

void PictureBox::showEvent(QShowEvent*)
{
    // `setState` starts no spinner while the box is hidden, so a wait that began then gets its
    // spinner here.
    m_ticker->setSpinning(!hasPicture() && !m_failed);
}

void PictureBox::hideEvent(QHideEvent*)
{
    m_ticker->setSpinning(false);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = boxRect();
    if (box.isEmpty())
        return;
    painter.save();
    painter.setClipPath(Kit::rounded(box, 8));
    if (hasPicture()) {
        m_held.drawn();
        painter.drawImage(box, m_held.image());
    } else {
        // Asks once for each letting go. Without the flag, every repaint before the decode ends,
        // the spinner's own included, would start another load.
        if (m_held.wasLetGo() && !m_wanted) {
            m_wanted = true;
            m_ticker->setSpinning(true);
            emit pictureWanted();
        }
        painter.fillRect(box, Ink::raised.resolve());
        if (m_failed) {
            painter.setFont(Fonts::ui(TypeScale::caption));
            painter.setPen(Ink::muted.resolve());
            painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, failureText());
        } else {
            Kit::paintSpinner(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)), Ink::muted.resolve());
        }
    }
    // The clip goes before the border is drawn, or its rounded edge would cut into the line.
    painter.restore();
    Kit::strokeRounded(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), 8, Ink::hairline.resolve());
}

SceneImageView::SceneImageView(StoryStore& store, Domain::SceneImage image, qreal maxHeight, bool showsDetail,
                               QWidget* parent)
    : QWidget(parent), m_store(store), m_image(std::move(image)), m_showsDetail(showsDetail),
      m_box(new PictureBox(this))
{
    // A function's static is initialised once, so the factory is installed with the first view
    // made and not again. Returning null for other objects leaves them to Qt's other factories.
    static const bool readAsOne = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* view = qobject_cast<SceneImageView*>(object))
                return new SceneImageAccessible(view);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(readAsOne);
    connect(m_box, &PictureBox::pictureWanted, this, &SceneImageView::startLoading);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::snug);
    stack->addWidget(m_box);
    m_box->setMaxHeight(maxHeight);
    refreshTexts();
    startLoading();
}

void SceneImageView::setImage(Domain::SceneImage image, qreal maxHeight, bool showsDetail)
{
    // Must be read before the move, which replaces the old id and empties the argument.
    const bool another = image.id != m_image.id;
    m_image = std::move(image);
    m_showsDetail = showsDetail;
    m_box->setMaxHeight(maxHeight);
    refreshTexts();
    if (another) {
        // Another picture: the old one and its ratio would be a wrong picture.
        m_box->setState({}, 1.5, false);
        // Comes after the box is emptied, because `load` returns at once while the box has a
        // picture.
        startLoading();
    }
}

void SceneImageView::refreshTexts()
{
    setAccessibleName(m_image.caption.isEmpty() ? QStringLiteral("Scene illustration") : m_image.caption);
    auto* stack = static_cast<QVBoxLayout*>(layout());
    if (m_image.caption.isEmpty()) {
        delete m_caption;
        m_caption = nullptr;
    } else if (m_caption) {
        m_caption->setText(m_image.caption);
    } else {
        m_caption = new InkLabel(m_image.caption, Fonts::ui(11.5), Ink::muted, this);
        m_caption->setWordWrap(true);
        stack->insertWidget(1, m_caption);
    }
    // The detail line is made anew each time, while a caption label is kept and given its new
    // text. Deleting a widget also takes it out of its layout.
    delete m_detail;
    m_detail = nullptr;
    if (m_showsDetail) {
        m_detail = new QWidget(this);
        m_detail->setFixedHeight(14);
        auto* line = new QHBoxLayout(m_detail);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::row);
        if (!m_image.style.isEmpty()) {
            auto* style = new InkLabel(m_image.style, Fonts::ui(10.5), Ink::faint, m_detail);
            style->setObjectName(QStringLiteral("reader.illustration.style"));
            line->addWidget(style);
        }
        auto* seed = new InkLabel(seedText(m_image.seed), Fonts::mono(10.5), Ink::faint, m_detail);
        seed->setObjectName(QStringLiteral("reader.illustration.seed"));
        line->addWidget(seed);
        line->addStretch(1);
        stack->addWidget(m_detail);
    }
}

// With a style of "ink" and a seed of 7 on show this gives "ink, seed 7", with the failure notice
// in front if there is one. It is empty when there is nothing to add to the caption.
QString SceneImageView::description() const
{
    QStringList parts;
    if (m_box->failed())
        parts << PictureBox::failureText();
    if (m_showsDetail) {
        if (!m_image.style.isEmpty())
            parts << m_image.style;
        parts << seedText(m_image.seed);
    }
    return parts.join(QStringLiteral(", "));
}

void SceneImageView::startLoading()
{
    load(QPointer<SceneImageView>(this), QPointer<StoryStore>(&m_store), m_image.id);
}

// Static, with guarded pointers and its own copy of the id, because the view or the store may be
// deleted while it waits. Two loads of one id may overlap; the first to fill the box wins and the
// other stops.
QCoro::Task<> SceneImageView::load(QPointer<SceneImageView> self, QPointer<StoryStore> store, QString id)
{
    if (!self || !store || self->m_box->hasPicture())
        co_return;
    const std::optional<QByteArray> bytes = co_await store->sceneImageData(id);
    // The view went, or moved on to another picture meanwhile.
    if (!self || self->m_image.id != id || self->m_box->hasPicture())
        co_return;
    // Stays empty when no bytes came, so a failed fetch and a failed decode end in the same
    // notice.
    std::optional<DecodedImage> decoded;
    if (bytes)
        decoded = co_await ImageDecode::decodeLater(*bytes, self->m_box->decodeBound(), self);
    // Decoding was a second wait, in which the view may have gone, changed picture or been filled
    // by another load.
    if (!self || self->m_image.id != id || self->m_box->hasPicture())
        co_return;
    if (!decoded) {
        // Keeps the present ratio, so the notice takes the placeholder's room and the rows below
        // do not move.
        self->m_box->setState({}, self->m_box->aspect(), true);
        co_return;
    }
    self->m_box->setState(decoded->image, decoded->aspect, false);
}
