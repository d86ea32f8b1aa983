#include "sheets/sheet.h"

#include "common/keylesssheet.h"
#include "ink.h"
#include "theme.h"
#include "kit.h"
#include "scrollpane.h"
#include "sheets/sheetlayer.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <QApplication>
#include <QMenuBar>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// The sheet's own scroll. A sheet given no frame takes the size its content
// asks for, as a dialog does, and never less than its content's minimum; a
// framed sheet takes its frame, and content taller than it scrolls.
class SheetScroll final : public ScrollPane {
public:
    SheetScroll(QWidget* content, QWidget* sheet) : ScrollPane(content, Clock::system(), sheet), m_sheet(sheet) {}

    QSize sizeHint() const override { return framed() ? ScrollPane::sizeHint() : widget()->sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return framed() ? ScrollPane::minimumSizeHint() : widget()->minimumSizeHint();
    }

protected:
    bool event(QEvent* event) override
    {
        // The content's layout changed: an unframed sheet measures it again.
        if (event->type() == QEvent::LayoutRequest && !framed())
            updateGeometry();
        return ScrollPane::event(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && !framed())
            updateGeometry();
        return ScrollPane::viewportEvent(event);
    }

private:
    bool framed() const { return sheetEdge(m_sheet) != nullptr; }
    QWidget* m_sheet;
};

// Gives the keyboard back to the control a sheet was opened from, once that
// control shows again. A screen that redraws as the sheet closes (the story
// memory read again after its editor) hides its controls, or makes them
// anew, for a while; the focus Qt hands on from a hidden control meanwhile
// is no place the reader chose, and without this the keyboard stays there.
// A control made anew under the opener's name stands in for it. The watch
// ends once the control has the keyboard back, or at the reader's first key
// or click in that window, whichever comes first.
class FocusReturn final : public QObject {
public:
    FocusReturn(QWidget* window, QWidget* opener, QString name)
        : QObject(window), m_window(window), m_opener(opener), m_name(std::move(name))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            if (widget->window() == m_window)
                finish();
            break;
        case QEvent::Show:
            if (widget->window() == m_window && isOpener(widget) && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                finish();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool isOpener(QWidget* widget) const
    {
        return m_opener ? widget == m_opener : !m_name.isEmpty() && widget->objectName() == m_name;
    }
    void finish()
    {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QPointer<QWidget> m_opener;
    QString m_name;
};

} // namespace

// SheetLayer, declared in its own header.

namespace {

// What the layer scrolls: the veil over the page, at least as big as the
// layer, with the sheet on it. It takes every click that misses the sheet.
class SheetStage final : public QWidget {
public:
    SheetStage()
    {
        setObjectName(QStringLiteral("sheet.stage"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::scrim.resolve());
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

SheetLayer::SheetLayer(QWidget* host) : QScrollArea(host), m_stage(new SheetStage)
{
    static quint64 made = 0;
    m_serial = ++made;
    setObjectName(QStringLiteral("sheet.scrim"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    setWidgetResizable(false);
    setWidget(m_stage);
    // A scroll area fills its widget's background, which would count the
    // stage as opaque: nothing beneath it (the page's own background, a bar
    // that draws none of its own) would be painted, so no dim could show
    // over it. The stage paints only its veil.
    m_stage->setAutoFillBackground(false);
    setGeometry(host->rect());
    host->installEventFilter(this);
    restack();
}

QWidget* SheetLayer::hostFor(QWidget* origin)
{
    QWidget* window = origin->window();
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

void SheetLayer::hold(QWidget* sheet)
{
    m_sheet = sheet;
    m_wanted = sheet->size();
    sheet->installEventFilter(this);
    relayout();
}

bool SheetLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Resize: setGeometry(parentWidget()->rect()); break;
        case QEvent::ChildAdded: restack(); break;
        default: break;
        }
    } else if (watched == m_sheet) {
        switch (event->type()) {
        case QEvent::Resize:
            // A size the sheet was given from elsewhere is the one it asks for now.
            if (!m_relaying && m_sheet->size() != m_fitted)
                m_wanted = m_sheet->size();
            relayout();
            break;
        case QEvent::Show:
        case QEvent::LayoutRequest: relayout(); break;
        default: break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void SheetLayer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void SheetLayer::keyPressEvent(QKeyEvent* event)
{
    // Keys the sheet leaves go no further than its layer: the page beneath
    // does not answer them while the sheet is up.
    QScrollArea::keyPressEvent(event);
    event->accept();
}

void SheetLayer::wheelEvent(QWheelEvent* event)
{
    QScrollArea::wheelEvent(event);
    event->accept();
}

void SheetLayer::relayout()
{
    if (!m_sheet || m_relaying)
        return;
    m_relaying = true;
    // Room without scroll bars first; a bar that is needed takes its room.
    QSize room = maximumViewportSize();
    // Fitted to the page's width where it can be made narrower, never below
    // its minimum nor above the width it asked for; its height is its own,
    // and what the page cannot show of it scrolls.
    QSize fitted = m_wanted.boundedTo(QSize(room.width(), m_wanted.height()));
    fitted = fitted.expandedTo(m_sheet->minimumSize()).boundedTo(m_sheet->maximumSize());
    if (m_sheet->size() != fitted) {
        m_fitted = fitted;
        m_sheet->resize(fitted);
    }
    const QSize sheet = m_sheet->size();
    if (sheet.width() > room.width())
        room.rheight() -= horizontalScrollBar()->sizeHint().height();
    if (sheet.height() > room.height())
        room.rwidth() -= verticalScrollBar()->sizeHint().width();
    const QSize stage(std::max(room.width(), sheet.width()), std::max(room.height(), sheet.height()));
    if (m_stage->size() != stage)
        m_stage->resize(stage);
    const QPoint at((stage.width() - sheet.width()) / 2, (stage.height() - sheet.height()) / 2);
    if (m_sheet->pos() != at)
        m_sheet->move(at);
    m_relaying = false;
}

void SheetLayer::restack()
{
    QList<SheetLayer*> layers;
    for (QObject* child : parentWidget()->children())
        if (auto* layer = dynamic_cast<SheetLayer*>(child))
            layers << layer;
    std::sort(layers.begin(), layers.end(), [](auto* a, auto* b) { return a->m_serial < b->m_serial; });
    for (SheetLayer* layer : layers)
        layer->raise();
}

namespace {

// The sheets lying in a window's layer now, in the order they came up.
QList<QPointer<Sheet>>& layered()
{
    static QList<QPointer<Sheet>> sheets;
    return sheets;
}

// The sheet on top of `window`'s page, which has its keyboard; null when none is up.
Sheet* topSheetIn(const QWidget* window)
{
    const auto& sheets = layered();
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it)
        if (*it && (*it)->isVisible() && (*it)->window() == window)
            return *it;
    return nullptr;
}

bool inside(const QWidget* outer, const QWidget* widget)
{
    // Across windows too: a menu a sheet's control opens belongs to the sheet.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == outer)
            return true;
    return false;
}

// While a sheet is up, the window's shortcuts and menu bar keys do nothing:
// only those of the sheet on top answer, as they would in a dialog window
// of its own.
class ShortcutGuard final : public QObject {
public:
    static void install()
    {
        static ShortcutGuard* guard = nullptr;
        if (!guard) {
            guard = new ShortcutGuard;
            guard->setParent(qApp);
            qApp->installEventFilter(guard);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        QWidget* active = QApplication::activeWindow();
        Sheet* top = active ? topSheetIn(active) : nullptr;
        if (!top)
            return false;
        QList<QWidget*> owners;
        // A command of the whole application (quitting) answers all the same.
        if (auto* action = qobject_cast<QAction*>(watched); action && action->shortcutContext() == Qt::ApplicationShortcut)
            return false;
        if (auto* action = qobject_cast<QAction*>(watched)) {
            for (QObject* object : action->associatedObjects())
                if (object->isWidgetType())
                    owners << static_cast<QWidget*>(object);
        } else {
            for (QObject* o = watched; o; o = o->parent()) {
                if (o->isWidgetType()) {
                    owners << static_cast<QWidget*>(o);
                    break;
                }
            }
        }
        for (QWidget* owner : owners)
            if (inside(top, owner))
                return false;
        return true;
    }
};

// A main window's menu bar lies outside the layer: it is put out of use while
// a sheet is up over the window, and back once none is.
void holdMenuBars(QWidget* window)
{
    if (!window)
        return;
    const bool up = topSheetIn(window) != nullptr;
    static const char* held = "quillmere.heldBySheet";
    for (auto* bar : window->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) {
        if (up && bar->isEnabled()) {
            bar->setEnabled(false);
            bar->setProperty(held, true);
        } else if (!up && bar->property(held).toBool()) {
            bar->setProperty(held, QVariant());
            bar->setEnabled(true);
        }
    }
}

// Whether Tab stops at `widget` inside `sheet`.
bool tabStop(const QWidget* sheet, const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
           widget->isVisibleTo(sheet) && widget->isEnabled();
}

// As a window activates, Qt gives its keyboard to the control the window
// last had it in, or, where that control is not shown yet (a page still
// being built in a sheet, the studio's), to the first control in Tab order,
// where it would then stay. A sheet on top notes the control it had the
// keyboard in (the one it started in, or where the reader or its content
// moved it since) and, once the activation is done, takes the keyboard back
// there from the control Qt's activation picked, unless anything else has
// moved it meanwhile.
class ActivationWatch final : public QObject {
public:
    ActivationWatch(QWidget* sheet, QWidget* own) : QObject(sheet), m_sheet(sheet), m_own(own)
    {
        qApp->installEventFilter(this);
        QMetaObject::invokeMethod(this, &ActivationWatch::finish, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the sheet's own controls count: a page control Qt picks is taken back into the sheet by it.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
            m_sheet->isAncestorOf(static_cast<QWidget*>(watched))) {
            auto* widget = static_cast<QWidget*>(watched);
            // Only the activation's own pick is taken back; the reader's, or the content's, stands.
            const bool picked = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
            m_picked = picked ? widget : nullptr;
            if (!picked)
                m_own = nullptr;
        }
        return false;
    }

private:
    void finish()
    {
        qApp->removeEventFilter(this);
        QWidget* own = m_own;
        if (own && m_picked && own != m_picked && QApplication::focusWidget() == m_picked && own != m_sheet &&
            m_sheet->isVisible() && m_sheet->isAncestorOf(own) && own->isVisibleTo(m_sheet) && own->isEnabled())
            own->setFocus(Qt::ActiveWindowFocusReason);
        deleteLater();
    }

    QWidget* m_sheet;
    QPointer<QWidget> m_own;
    QPointer<QWidget> m_picked;
};

// Qt's flags of a sheet as a dialog window: it closes, but is neither
// minimised nor maximised.
constexpr Qt::WindowFlags dialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

Sheet::Sheet(SheetArgs args, QWidget* parent) : QDialog(parent), m_body(new QWidget)
{
    if (!args.identifier.isEmpty())
        setObjectName(args.identifier);
    if (!args.title.isEmpty())
        setWindowTitle(args.title);
    setWindowModality(Qt::WindowModal);
    // Until it shows it is a dialog of the widget it was made with, as any
    // other; over a window it is then drawn inside it (enterLayer). Alone it
    // keeps a frame, closed but never minimised or maximised.
    setWindowFlags(dialogFlags);
    if (args.keyless)
        markKeyless(this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    m_scroll = new SheetScroll(m_body, this);
    m_scroll->setObjectName(QStringLiteral("sheet.scroll"));
    // Content taller than the sheet fades into it at its lower edge, so no
    // row reads as cut off mid-line at the rim, over the layer beneath.
    m_scroll->setLowerFade(Ink::surface);
    // The scroll is the sheet's, not a stop of its own: Tab goes to the content.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    whole->addWidget(m_scroll);
    if (args.frame)
        applySheetFrame(this, *args.frame);
    m_givenMinimum = minimumSize();
    nameByTitle();
}

Sheet::~Sheet()
{
    disconnect(m_originGone);
    disconnect(m_focusWatch);
    // A sheet deleted while shown is never put away: its layer goes with it.
    if (m_layer) {
        QWidget* window = m_layer->window();
        m_layer->hide();
        m_layer->deleteLater();
        layered().removeAll(this);
        layered().removeAll(nullptr);
        holdMenuBars(window);
    }
}

QWidget* Sheet::scrim() const
{
    return m_layer;
}

QWidget* Sheet::origin() const
{
    return m_layer ? m_origin.data() : parentWidget();
}

Sheet* Sheet::holding(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<Sheet*>(w))
            return sheet;
    return nullptr;
}

Sheet* Sheet::topOver(const QWidget* window)
{
    return window ? topSheetIn(window) : nullptr;
}

void Sheet::setContent(QWidget* content)
{
    // A content made with the control it starts in already given the focus
    // keeps it: placing it in the body moves it to a new parent, and Qt lets
    // go of a focus it moves. Lost, the sheet would start where Qt picks as
    // its window activates, the first control in Tab order.
    const QPointer<QWidget> start = content->focusWidget();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    if (start && content->isAncestorOf(start))
        start->setFocus(Qt::OtherFocusReason);
}

void Sheet::setVisible(bool visible)
{
    // Over a window the reader does not see, it stays a dialog window of its own.
    if (visible && !m_layer && isWindow() && parentWidget() && parentWidget()->window()->isVisible() && !isVisible()) {
        enterLayer();
        return;
    }
    QDialog::setVisible(visible);
    if (!visible && m_layer)
        leaveLayer();
}

void Sheet::enterLayer()
{
    m_origin = parentWidget();
    QWidget* beneath = m_origin->window();
    m_opener = beneath->focusWidget();
    m_openerName = m_opener ? m_opener->objectName() : QString();
    // Where the content asked to start; moving the sheet lets go of it.
    const QPointer<QWidget> start = focusWidget();
    // Remembered before it shows: the window may activate while it does.
    m_start = start;
    auto* layer = new SheetLayer(SheetLayer::hostFor(m_origin));
    // A part of the window as an MDI subwindow is one: the window shortcuts
    // of its own controls answer only while the keyboard is inside it, so a
    // sheet beneath one stacked over it takes no keys meant for the top one.
    setParent(layer->stage(), Qt::SubWindow);
    m_layer = layer;
    layered().append(this);
    ShortcutGuard::install();
    // Made with a widget, it goes with it, as any child does.
    m_originGone = connect(m_origin, &QObject::destroyed, this, [this] { delete this; });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepKeyboard(now); });
    layer->hold(this);
    layer->show();
    QDialog::setVisible(true);
    holdMenuBars(window());
    takeKeyboard(start);
}

void Sheet::leaveLayer()
{
    disconnect(m_originGone);
    disconnect(m_focusWatch);
    QWidget* window = this->window();
    layered().removeAll(this);
    layered().removeAll(nullptr);
    const QPointer<QWidget> layer = m_layer;
    m_layer = nullptr;
    // Back to a hidden dialog of the widget it was made with.
    setParent(m_origin.data(), dialogFlags);
    delete layer;
    holdMenuBars(window);
    QWidget* beneath = m_origin ? m_origin->window() : nullptr;
    if (!beneath)
        return;
    if (Sheet* top = topSheetIn(beneath); top && !(m_opener && inside(top, m_opener))) {
        // A sheet still up keeps the keyboard, where it last was.
        top->takeKeyboard(top->focusWidget());
        return;
    }
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled())
        m_opener->setFocus(Qt::OtherFocusReason);
    if (m_opener || !m_openerName.isEmpty())
        new FocusReturn(beneath, m_opener, m_openerName);
}

void Sheet::takeKeyboard(QWidget* start)
{
    const auto takes = [this](QWidget* w) {
        return w && w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled();
    };
    // Its own pick below is no move of the reader's or of its content's.
    const QScopedValueRollback placing(m_placing, true);
    // The control it was asked to start in, or where the reader or its
    // content has moved the keyboard since, once that control is shown.
    if (takes(m_start)) {
        m_start->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // Content that placed the keyboard itself as it showed keeps it there.
    if (QWidget* now = QApplication::focusWidget(); now && isAncestorOf(now) && now != this)
        start = now;
    if (takes(start)) {
        start->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && tabStop(this, w)) {
            // As a window's activation gives it: a field's text is not selected.
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    // No stop of its own: the sheet holds the keyboard itself, so Escape reaches it.
    setFocus(Qt::OtherFocusReason);
}

void Sheet::keepKeyboard(QWidget* now)
{
    if (!now || !m_layer || !isVisible() || now->window() != window())
        return;
    if (isAncestorOf(now)) {
        // Moved inside by the reader or the content: where the sheet takes it back to.
        if (!m_placing)
            m_start = now;
        return;
    }
    if (inside(this, now) || topSheetIn(window()) != this)
        return;
    takeKeyboard(focusWidget());
}

void Sheet::watchActivation()
{
    if (!m_layer || !isVisible() || m_activation || topSheetIn(window()) != this)
        return;
    // Qt tries the control the sheet last had the keyboard in, marked even
    // while the window was not active; failing that, the one it started in.
    QWidget* own = focusWidget();
    m_activation = new ActivationWatch(this, own && own != this ? own : m_start.data());
}

void Sheet::nameByTitle()
{
    // A dialog window is read by its title; inside its window the sheet
    // says it by name, unless it was given another.
    if (accessibleName() == m_titleName) {
        m_titleName = windowTitle();
        setAccessibleName(m_titleName);
    }
}

bool Sheet::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        watchActivation();
    const bool done = QDialog::event(event);
    // Qt keeps a window no smaller than its layout needs, unless it was given
    // a minimum of its own; inside its window the sheet does so itself.
    if (event->type() == QEvent::LayoutRequest && m_layer && layout()) {
        // A minimum set since (a frame given later) is never lowered.
        QSize least = layout()->totalMinimumSize().expandedTo(minimumSize());
        if (m_givenMinimum.width() > 0)
            least.setWidth(m_givenMinimum.width());
        if (m_givenMinimum.height() > 0)
            least.setHeight(m_givenMinimum.height());
        if (least != minimumSize())
            setMinimumSize(least);
        if (width() < least.width() || height() < least.height())
            resize(size().expandedTo(least));
    }
    return done;
}

void Sheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        nameByTitle();
}

bool Sheet::focusNextPrevChild(bool next)
{
    // Tab follows what the sheet shows, also through controls made after it
    // opened (the studio's ideas, offered once the worlds load, came after
    // everything else) and the sheet's bar, made after its content.
    Kit::orderTabsByLayout(this);
    if (!m_layer || !isVisible())
        return QDialog::focusNextPrevChild(next);
    // Inside its window Tab goes round the sheet's own controls, never out to the page.
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    QWidget* w = from;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return false;
        if (w != this && isAncestorOf(w) && tabStop(this, w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (auto* layer = dynamic_cast<SheetLayer*>(m_layer.data()))
                layer->ensureWidgetVisible(w, 0, 0);
            return true;
        }
    }
}
