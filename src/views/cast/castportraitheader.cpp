/*
 * Shows one character's portrait beside an identity view, with the buttons that act on it. The
 * header asks the rules for the portrait state whenever the store signals or the character
 * changes, and turns the answer into visible and hidden parts, creating or discarding the image as
 * needed. The image loads in two awaited steps, fetching bytes and then decoding, and after each
 * it checks that it still exists and still wants that character and version. The buttons'
 * container places its items from their size hints and listens for their show and hide events, so
 * the header just sets visibility.
 */
#include "cast/castportraitheader.h"

#include "cast/castrules.h"
#include "emberbutton.h"
#include "fonts.h"
#include "focuskeeper.h"
#include "imagedecode.h"
#include "inklabel.h"
#include "kit.h"
#include "problemvoice.h"
#include "retire.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"

#include <QBoxLayout>
#include <QCoroFuture>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>

namespace {

// The image's size hint in the header spells this out as 72, so the two must change together.
constexpr int kSquare = 72;
constexpr qreal kRadius = 12;

// The square that stands in while the host draws a portrait.
class PlaceholderSquare : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {kSquare, kSquare}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from 0.5 to 71.5, so a one-pixel outline centred on the edge covers whole pixels
        // and stays inside the widget.
        const QRectF square(0.5, 0.5, kSquare - 1, kSquare - 1);
        Kit::fillRounded(p, square, kRadius, Ink::surface.resolve());
        Kit::strokeRounded(p, square, kRadius, Ink::hairline.resolve());
    }
};

} // namespace

// ---- CastPortraitImage ----------------------------------------------------------

CastPortraitImage::CastPortraitImage(StoryStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_image(this)
{
    setFixedSize(kSquare, kSquare);
    // Colours are resolved while painting, so a repaint is enough to follow a theme change.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void CastPortraitImage::setPortrait(const Domain::CharacterPortrait& portrait, const QString& name)
{
    setObjectName(QStringLiteral("cast.portrait.") + portrait.characterID);
    setAccessibleName(QStringLiteral("Portrait of ") + name);
    // The same character at the same version updates the stored record and the names but starts no
    // load, which is why frequent refreshes are cheap.
    const bool fresh = !m_hasPortrait || m_portrait.version != portrait.version
                       || m_portrait.characterID != portrait.characterID;
    m_portrait = portrait;
    m_hasPortrait = true;
    if (fresh) {
        // A reload still running for the previous version ends at its version check without
        // clearing this flag. Left set, it would keep the new picture from being fetched again
        // after the budget lets it go.
        m_reloading = false;
        load(portrait);
    }
}

// Takes the portrait by value, because the coroutine goes on after the caller's reference may have
// ended.
QCoro::Task<> CastPortraitImage::load(Domain::CharacterPortrait portrait)
{
    // The widget can be deleted during either wait. After each one, members are reached through
    // this pointer, and only once it has been tested.
    QPointer<CastPortraitImage> self(this);
    // A count and not a flag, since a new version can start loading while an older one is still on
    // its way: with two running, the first to end leaves 1 and `isLoading` stays true. The guard
    // lowers it on each way out.
    ++m_loads;
    const auto done = qScopeGuard([self] {
        if (self)
            --self->m_loads;
    });
    const std::optional<QByteArray> bytes = co_await m_store.portraitData(portrait);
    // A result for a version that is no longer current is dropped.
    if (!self || !bytes || self->m_portrait.version != portrait.version
        || self->m_portrait.characterID != portrait.characterID)
        co_return;
    const DecodeBound bound{.device = ImageDecode::deviceBound(self, QSizeF(kSquare, kSquare)),
                            .fills = true};
    std::optional<DecodedImage> decoded = co_await ImageDecode::decodeLater(*bytes, bound, self);
    // The decode is a second wait, so the portrait may have been replaced since the check after
    // the fetch.
    if (!self || self->m_portrait.version != portrait.version ||
        self->m_portrait.characterID != portrait.characterID)
        co_return;
    self->m_reloading = false;
    if (!decoded || !self->m_image.hold(std::move(decoded->image)))
        co_return;
    self->update();
    emit self->imageChanged();
}

void CastPortraitImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, kSquare, kSquare);
    QPainterPath shape;
    shape.addRoundedRect(square, kRadius, kRadius);
    // Shows while there is no picture yet, and through the transparent parts of one that has them.
    p.fillPath(shape, Ink::surface.resolve());
    if (!m_image.isNull()) {
        m_image.drawn();
        // Scaled to fill and cropped to the square.
        const QSizeF size =
            QSizeF(image().size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled picture. One of 100 by 200 becomes 72 by 144 and starts at y = 36 -
        // 72 = -36, so the clip cuts 36 from the top and 36 from the bottom.
        const QRectF target(square.center().x() - size.width() / 2, square.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.save();
        p.setClipPath(shape);
        p.drawImage(target, image());
        p.restore();
    } else if (m_image.wasLetGo() && m_hasPortrait && !m_reloading) {
        // Let go by the budget while out of sight: in sight again, it comes back.
        m_reloading = true;
        // Calls the load directly: `setPortrait` would see an unchanged version and do nothing.
        load(m_portrait);
    }
    Kit::strokeRounded(p, square.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, Ink::hairline.resolve());
}

// ---- CastPortraitActions --------------------------------------------------------

CastPortraitActions::CastPortraitActions(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a parent layout would not ask `heightForWidth`, and the column form would
    // be given the wrong height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CastPortraitActions::addWidget(QWidget* widget)
{
    m_items.append(widget);
    widget->setParent(this);
    // A button shown or hidden may no longer fit the row.
    widget->installEventFilter(this);
    updateGeometry();
    place();
}

// Tests `isHidden` and not `isVisible`, so buttons still count while this container or a parent is
// itself off screen, and sizes are right before the first show.
QList<QWidget*> CastPortraitActions::shown() const
{
    QList<QWidget*> out;
    for (QWidget* item : m_items)
        if (!item->isHidden())
            out.append(item);
    return out;
}

int CastPortraitActions::rowWidth() const
{
    const QList<QWidget*> items = shown();
    // Three buttons of 90, 100 and 110 need 2 * 6 + 300 = 312. With none shown the `max` gives 0
    // instead of a negative gap.
    int width = std::max<int>(0, int(items.size()) - 1) * spacing;
    for (QWidget* item : items)
        width += item->sizeHint().width();
    return width;
}

bool CastPortraitActions::isRow() const
{
    return width() >= rowWidth();
}

// Uses the same width test as `isRow`, so the height asked for matches the form that `place`
// picks. Two buttons 28 high need 28 as a row and 28 + 28 + 6 = 62 as a column.
int CastPortraitActions::heightForWidth(int width) const
{
    const QList<QWidget*> items = shown();
    const bool row = width >= rowWidth();
    int height = 0;
    for (QWidget* item : items)
        height = row ? std::max(height, item->sizeHint().height()) : height + item->sizeHint().height();
    if (!row)
        height += std::max<int>(0, int(items.size()) - 1) * spacing;
    return height;
}

QSize CastPortraitActions::sizeHint() const
{
    const int width = rowWidth();
    return {width, heightForWidth(width)};
}

// As wide as the widest single button. With two or more shown, the height that goes with it is the
// column's.
QSize CastPortraitActions::minimumSizeHint() const
{
    // Narrow enough for the column; the row is chosen when it fits.
    int width = 0;
    for (QWidget* item : shown())
        width = std::max(width, item->sizeHint().width());
    return {width, heightForWidth(width)};
}

void CastPortraitActions::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool CastPortraitActions::eventFilter(QObject* watched, QEvent* event)
{
    // The ToParent events arrive even while the container is hidden, and `LayoutRequest` covers a
    // button whose size hint changed. The events are watched, not consumed.
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
        updateGeometry();
        // Placed at once as well, because no resize event follows if the container keeps its size.
        place();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CastPortraitActions::place()
{
    const bool row = isRow();
    // Leading-aligned, each button at its own size.
    QPoint at(0, 0);
    for (QWidget* item : shown()) {
        const QSize size = item->sizeHint();
        item->setGeometry(QRect(at, size));
        if (row)
            at.rx() += size.width() + spacing;
        else
            at.ry() += size.height() + spacing;
    }
}

// ---- CastPortraitHeader ---------------------------------------------------------

CastPortraitHeader::CastPortraitHeader(StoryStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::group);
    row->setAlignment(Qt::AlignTop);
    m_placeholder = new PlaceholderSquare(this);
    m_placeholder->setFixedSize(kSquare, kSquare);
    m_placeholder->hide();
    // The placeholder and the later image share the leading place in the row; `refresh` shows at
    // most one of them.
    row->addWidget(m_placeholder, 0, Qt::AlignTop);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::snug);
    row->addLayout(m_column, 1);

    m_actions = new CastPortraitActions(this);
    m_drawing = new InkLabel(QStringLiteral("Drawing\u2026"), Fonts::ui(TypeScale::caption),
                             Ink::muted, m_actions);
    m_make = EmberButton::quiet(QStringLiteral("Make portrait"), m_actions);
    m_redraw = EmberButton::quiet(QStringLiteral("New portrait"), m_actions);
    m_remove = EmberButton::quiet(QStringLiteral("Remove portrait"), m_actions);
    for (QWidget* item : {static_cast<QWidget*>(m_drawing), static_cast<QWidget*>(m_make),
                          static_cast<QWidget*>(m_redraw), static_cast<QWidget*>(m_remove)})
        m_actions->addWidget(item);
    // A drawing that starts is heard as it shows, once.
    new ProblemVoice(m_drawing, ProblemVoice::FirstShow::quiet);
    // A button that had the keyboard when the buttons gave way to
    // "Drawing…" hands it to the first of them offered again.
    FocusKeeper::keepPlace(m_actions);
    m_column->addWidget(m_actions);

    // Each press starts the store's operation; the header shows only what
    // the store's portrait state then says.
    QPointer<StoryStore> guarded(&store);
    // The character id is read at the moment of the press, not captured, because the header may
    // have been given another character since. The second argument is what separates a first
    // portrait from a new one.
    connect(m_make, &QAbstractButton::clicked, this, [this, guarded] {
        if (guarded)
            guarded->makePortrait(m_characterID, false);
    });
    connect(m_redraw, &QAbstractButton::clicked, this, [this, guarded] {
        if (guarded)
            guarded->makePortrait(m_characterID, true);
    });
    connect(m_remove, &QAbstractButton::clicked, this, [this, guarded] {
        if (guarded)
            guarded->removePortrait(m_characterID);
    });
    // The list deduces a single pointer type, so a signal with different parameters would need its
    // own connect.
    for (auto signal : {&StoryStore::portraitsChanged, &StoryStore::drawingPortraitChanged,
                        &StoryStore::portraitsPendingChanged, &StoryStore::portraitsAvailableChanged})
        connect(&store, signal, this, &CastPortraitHeader::refresh);
    refresh();
}

void CastPortraitHeader::setCharacter(const QString& characterID, const QString& name)
{
    if (characterID == m_characterID && name == m_name)
        return;
    m_characterID = characterID;
    m_name = name;
    refresh();
}

// Expects a widget other than the one it holds, since the old one is discarded before the new one
// goes in above the buttons.
void CastPortraitHeader::setIdentity(QWidget* identity)
{
    if (m_identity) {
        discard(m_identity);
    }
    m_identity = identity;
    identity->setParent(this);
    m_column->insertWidget(0, identity);
    identity->show();
}

void CastPortraitHeader::refresh()
{
    // The one source for what follows; no visibility is set in the button handlers, so a press
    // changes nothing here until the store signals.
    const Cast::PortraitState state = Cast::portraitState(
        m_characterID, m_store.portraits(), m_store.drawingPortrait(), m_store.portraitsPending());
    if (state.portrait) {
        // Created on the first portrait and kept while there is one, which preserves the decoded
        // picture across refreshes.
        if (!m_image) {
            m_image = new CastPortraitImage(m_store, this);
            static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_image, 0, Qt::AlignTop);
        }
        m_image->setPortrait(*state.portrait, m_name);
        m_image->show();
    } else if (m_image) {
        // A later portrait starts from an empty image.
        discard(m_image);
        m_image = nullptr;
    }
    m_placeholder->setAccessibleName(QStringLiteral("Drawing ") + m_name);
    // When an existing portrait is being redrawn the old picture stays, and the "Drawing…" label
    // alone tells of the work.
    m_placeholder->setVisible(!state.portrait && state.busy);

    // Without a memory id there is no record to draw for, so the buttons are withheld.
    const bool offered = m_store.portraitsAvailable() && !m_characterID.isEmpty();
    m_actions->setVisible(offered);
    // A drawing for another character also disables these buttons: they stay visible but do not
    // respond until it ends.
    m_actions->setEnabled(!m_store.drawingPortrait().has_value());
    // Busy shows the label alone; idle without a portrait shows "Make portrait"; idle with one
    // shows "New portrait" and "Remove portrait".
    m_drawing->setVisible(state.busy);
    m_make->setVisible(!state.busy && !state.portrait);
    m_redraw->setVisible(!state.busy && state.portrait.has_value());
    m_remove->setVisible(!state.busy && state.portrait.has_value());
    m_make->setObjectName(QStringLiteral("cast.portrait.make.") + m_characterID);
    m_redraw->setObjectName(QStringLiteral("cast.portrait.redraw.") + m_characterID);
    m_remove->setObjectName(QStringLiteral("cast.portrait.remove.") + m_characterID);
    m_make->setAccessibleName(QStringLiteral("Make a portrait of ") + m_name);
    m_redraw->setAccessibleName(QStringLiteral("New portrait of ") + m_name);
    m_remove->setAccessibleName(QStringLiteral("Remove the portrait of ") + m_name);
    m_actions->updateGeometry();
}
