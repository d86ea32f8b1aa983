/*
 * Loads a stored image by its id and paints it in a rounded box, with a spinner or a failure text
 * while there is none. Being shown, getting a new id while visible and painting after the budget
 * took the picture all lead to startLoading, which gives a coroutine a fresh generation number.
 * The coroutine compares that number after each wait, so only the latest request may change the
 * picture, the failure flag or the spinner. The subclasses choose through fills whether the image
 * is cropped to the box or fitted inside it.
 */
#include "picturethumb.h"

#include "fonts.h"
#include "imagedecode.h"
#include "kit.h"
#include "reading/sceneimageview.h"
#include "storystore.h"
#include "theme.h"

#include <QCoroFuture>
#include <QPainter>

PictureThumb::PictureThumb(StoryStore& store, QString imageID, Domain::ShotKind kind,
                           QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_store(store), m_imageID(std::move(imageID)),
      m_picture(this), m_ticker(new SpinTicker(this))
{
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PictureThumb::setImageID(const QString& imageID)
{
    if (imageID == m_imageID)
        return;
    // While hidden only the id is stored; the next show event loads it.
    m_imageID = imageID;
    // The old picture stays until the new one arrives.
    if (isVisible())
        startLoading();
    else
        ++m_generation;
}

void PictureThumb::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    startLoading();
}

void PictureThumb::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // A fetch still under way is no longer wanted.
    ++m_generation;
    // The dropped load returns before its own call to stop the spinner, so it has to stop here.
    m_ticker->setSpinning(false);
}

bool PictureThumb::isSpinning() const
{
    return m_ticker->isSpinning();
}

void PictureThumb::refreshFailure()
{
    // The name says what pressing does; the description that the picture did not come.
    setAccessibleDescription(m_failed ? PictureBox::failureText() : QString());
}

void PictureThumb::startLoading()
{
    // Makes earlier loads stale: one started as generation 3 gives up when it finds 4 here.
    const quint64 generation = ++m_generation;
    ++m_fetches;
    // paintEvent tests the failure flag before the spinner, so a retry has to clear it to be seen.
    if (m_failed) {
        m_failed = false;
        refreshFailure();
        update();
    }
    m_ticker->setSpinning(m_picture.isNull());
    load(QPointer<PictureThumb>(this), QPointer<StoryStore>(&m_store), m_imageID, generation);
}

QCoro::Task<> PictureThumb::load(QPointer<PictureThumb> self, QPointer<StoryStore> store, QString id,
                                 quint64 generation)
{
    if (!store)
        co_return;
    // The widget may be destroyed or given another id during this wait, hence the guarded pointer,
    // the copied id and the check that follows.
    const std::optional<QByteArray> bytes = co_await store->sceneImageData(id);
    if (!self || self->m_generation != generation)
        co_return;
    std::optional<DecodedImage> decoded;
    if (bytes) {
        // A candidate fills its box; the approved picture fits inside a row as wide as it gets.
        const QSizeF largest =
            self->fills() ? QSizeF(self->size()) : QSizeF(QWIDGETSIZE_MAX, self->height());
        decoded = co_await ImageDecode::decodeLater(
            *bytes, {.device = ImageDecode::deviceBound(self, largest), .fills = self->fills()}, self);
        if (!self || self->m_generation != generation)
            co_return;
    }
    // A failed load holds an empty image, which also removes the old picture; otherwise that
    // picture would hide the failure text.
    self->m_picture.hold(decoded ? decoded->image : QImage());
    // Nothing more is coming for this id: the spinner stops either way.
    self->m_failed = self->m_picture.isNull();
    self->m_ticker->setSpinning(false);
    self->refreshFailure();
    self->update();
}

void PictureThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = Theme::instance().isDark();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (!isEnabled())
        p.setOpacity(0.6);
    Kit::fillRounded(p, box, 8, Ink::sunken.resolve(dark));
    if (m_picture.isNull() && m_failed) {
        p.setFont(Fonts::ui(TypeScale::fine));
        p.setPen(Ink::muted.resolve(dark));
        p.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   PictureBox::failureText());
    } else if (m_picture.isNull()) {
        // This branch may be painted many times during one load. The test of the ticker below lets
        // only the first paint start a fetch, because startLoading sets it spinning.
        Kit::paintSpinner(p, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)), Ink::muted.resolve(dark));
        // Let go by the budget while out of sight: in sight again, it comes back.
        if (m_picture.wasLetGo() && !m_ticker->isSpinning())
            startLoading();
    } else if (fills()) {
        m_picture.drawn();
        p.save();
        // The scaled image covers the box and the clip cuts the rest: in an 88 by 110 thumbnail
        // the box is 86 by 108, so a 200 by 100 picture is drawn at 216 by 108 and loses 65 on
        // each side.
        p.setClipPath(Kit::rounded(box, 8));
        const QSizeF size =
            QSizeF(picture().size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size),
                    picture());
        p.restore();
    } else {
        m_picture.drawn();
        const QSizeF size = QSizeF(picture().size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.save();
        // Clips to the fitted picture, not the box, so its own corners are round even when it is
        // narrower than the row.
        p.setClipPath(Kit::rounded(target, 8));
        p.drawImage(target, picture());
        p.restore();
    }
    paintOutline(p, box);
}

void PictureThumb::paintOutline(QPainter&, const QRectF&) const {}

ApprovedThumb::ApprovedThumb(StoryStore& store, QString imageID, Domain::ShotKind kind, QWidget* parent)
    : PictureThumb(store, std::move(imageID), kind, parent)
{
    setFixedHeight(160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Approved ") + Domain::label(kind));
    // Shows the approved picture; pressing it does nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CandidateThumb::CandidateThumb(StoryStore& store, QString imageID, Domain::ShotKind kind, QWidget* parent)
    : PictureThumb(store, std::move(imageID), kind, parent)
{
    setFixedSize(88, 110);
    // The base class overrides nextCheckState to do nothing, so a click leaves the checked state
    // alone and only setApproved changes it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setApproved(false);
    connect(this, &QAbstractButton::clicked, this, &CandidateThumb::approveRequested);
}

void CandidateThumb::setApproved(bool approved)
{
    m_approved = approved;
    setChecked(approved);
    const QString label = Domain::label(m_kind);
    setAccessibleName(approved ? QStringLiteral("Approved ") + label : QStringLiteral("Approve this ") + label);
    update();
}

void CandidateThumb::setBusy(bool busy)
{
    setEnabled(!busy);
}

void CandidateThumb::paintOutline(QPainter& painter, const QRectF& box) const
{
    const bool dark = Theme::instance().isDark();
    if (m_approved)
        Kit::strokeRounded(painter, box, 8, Theme::paletteFor(this).base.resolve(dark), 2);
    else
        Kit::strokeRounded(painter, box, 8, Ink::hairlineLit.resolve(dark), 1);
}
