#include "sheets/sheet.h"

#include "common/keylesssheet.h"
#include "ink.h"
#include "kit.h"
#include "scrollpane.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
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

// The dimming over the window beneath a sheet: it follows that window's
// size, lies above its content (a sheet's own edge stays above it), and takes
// no click, no focus and no part in what assistive technology reads.
class Scrim final : public QWidget {
public:
    explicit Scrim(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("sheet.scrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Kit::hideFromAccessibility(this);
        setGeometry(window->rect());
        window->installEventFilter(this);
        cover();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Resize: setGeometry(parentWidget()->rect()); break;
            case QEvent::ChildAdded: cover(); break;
            default: break;
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::scrim.resolve());
    }

private:
    void cover()
    {
        raise();
        if (QWidget* edge = sheetEdge(parentWidget()))
            edge->raise();
    }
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

Sheet::Sheet(SheetArgs args, QWidget* parent) : QDialog(parent), m_body(new QWidget)
{
    if (!args.identifier.isEmpty())
        setObjectName(args.identifier);
    if (!args.title.isEmpty())
        setWindowTitle(args.title);
    setWindowModality(Qt::WindowModal);
    // A dialog of its window: it closes, but is neither minimised nor
    // maximised. Over a window it is drawn as part of that window, with no
    // frame or title bar of the window manager's (its own content says what
    // it is), and so cannot be dragged off it; alone it keeps a frame.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    // Qt gives any window that may be closed a frame; the window manager may
    // still close a frameless one (as its close key asks), so the flags are
    // given as they are.
    if (parent)
        overrideWindowFlags(flags | Qt::FramelessWindowHint);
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
}

Sheet::~Sheet()
{
    // A sheet deleted while shown gets no hide event of its own.
    delete m_scrim;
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

QWidget* Sheet::ownWindow() const
{
    // The window the sheet belongs to: beneath a stack of sheets, the first
    // window that is no sheet.
    QWidget* beneath = parentWidget() ? parentWidget()->window() : nullptr;
    while (auto* lower = qobject_cast<Sheet*>(beneath)) {
        if (!lower->parentWidget())
            break;
        beneath = lower->parentWidget()->window();
    }
    return beneath;
}

void Sheet::place()
{
    QWidget* over = ownWindow();
    if (!over || !(windowFlags() & Qt::FramelessWindowHint))
        return;
    // Centred over the window's page (below its title bar), each way it
    // fits; where it does not, from the page's leading or top edge, so its
    // own top (title, "Done") stays in sight.
    const QRect page = over->geometry();
    const auto along = [](int start, int room, int length) {
        return length <= room ? start + (room - length) / 2 : start;
    };
    const QPoint at(along(page.x(), page.width(), width()), along(page.y(), page.height(), height()));
    if (pos() != at)
        move(at);
}

bool Sheet::eventFilter(QObject* watched, QEvent* event)
{
    // The window moved or changed its size: the sheet goes with it.
    if (watched == m_over && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QDialog::eventFilter(watched, event);
}

void Sheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_over)
        place();
}

void Sheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QWidget* beneath = parentWidget() ? parentWidget()->window() : nullptr;
    if (beneath && !event->spontaneous()) {
        m_opener = beneath->focusWidget();
        m_openerName = m_opener ? m_opener->objectName() : QString();
        if (QWidget* over = ownWindow(); over && (windowFlags() & Qt::FramelessWindowHint)) {
            if (m_over)
                m_over->removeEventFilter(this);
            m_over = over;
            over->installEventFilter(this);
            place();
        }
    }
    if (!beneath || m_scrim)
        return;
    m_scrim = new Scrim(beneath);
    m_scrim->show();
}

void Sheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Not for a minimised window: only a sheet that goes away lifts it.
    if (event->spontaneous())
        return;
    if (m_over) {
        m_over->removeEventFilter(this);
        m_over = nullptr;
    }
    delete m_scrim;
    QWidget* beneath = parentWidget() ? parentWidget()->window() : nullptr;
    if (beneath && (m_opener || !m_openerName.isEmpty()))
        new FocusReturn(beneath, m_opener, m_openerName);
}

bool Sheet::focusNextPrevChild(bool next)
{
    // Tab follows what the sheet shows, also through controls made after it
    // opened (the studio's ideas, offered once the worlds load, came after
    // everything else) and the sheet's bar, made after its content.
    Kit::orderTabsByLayout(this);
    return QDialog::focusNextPrevChild(next);
}
