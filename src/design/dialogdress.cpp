#include "dialogdress.h"

#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"
#include "tint.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

namespace {

const char* const kDestructiveButton = "quillmereDestructive";
const char* const kDressed = "quillmereDressedDialog";
const char* const kSymbol = "quillmereDialogSymbol";

// Paints the box's raised surface and its lit edge.
class DialogSurface final : public QObject
{
public:
    explicit DialogSurface(QMessageBox* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* box = static_cast<QWidget*>(watched);
            QPainter p(box);
            p.fillRect(box->rect(), Ink::raised.resolve());
            p.setPen(QPen(Ink::hairlineLit.resolve(), 1));
            p.drawRect(QRectF(box->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        return QObject::eventFilter(watched, event);
    }
};

void tintLabel(QLabel* label, const QFont& font, const AdaptiveColor& color)
{
    if (!label)
        return;
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color.resolve());
    label->setPalette(p);
}

} // namespace

namespace DialogDress {

void markDestructive(QAbstractButton* button)
{
    button->setProperty(kDestructiveButton, true);
    button->update();
}

bool isDestructive(const QAbstractButton* button)
{
    return button && button->property(kDestructiveButton).toBool();
}

void dress(QMessageBox* box)
{
    bool destructive = false;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
            markDestructive(button);
            destructive = true;
        }
        destructive = destructive || isDestructive(button);
    }
    tintLabel(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")),
              Fonts::ui(TypeScale::lead, Fonts::Weight::semibold), Ink::prose);
    auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    tintLabel(message, Fonts::ui(TypeScale::body), Ink::proseDim);
    // Room for a sentence on a line: the stock box wraps it after a few words.
    if (message)
        message->setMinimumWidth(280);
    else if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        title->setMinimumWidth(280);
    const bool warns =
        destructive || box->icon() == QMessageBox::Warning || box->icon() == QMessageBox::Critical;
    // A box asked for with an icon shows the kit's symbol in its place.
    if (!box->property(kDressed).toBool())
        box->setProperty(kSymbol, box->icon() != QMessageBox::NoIcon);
    if (box->property(kSymbol).toBool()) {
        const qreal ratio = box->devicePixelRatioF();
        box->setIconPixmap(Symbols::pixmap(
            warns ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"), 28,
            (warns ? Tint::danger : Tint::info).resolve(), ratio));
    }
    // A screen reader meets the box by its words: the symbol only draws,
    // and a label Qt keeps without words is no element of its own.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name == QLatin1String("qt_msgboxex_icon_label") ||
            (label->text().isEmpty() && name != QLatin1String("qt_msgbox_label") &&
             name != QLatin1String("qt_msgbox_informativelabel")))
            Kit::hideFromAccessibility(label);
    }
    if (!box->property(kDressed).toBool()) {
        box->setProperty(kDressed, true);
        new DialogSurface(box);
    }
}

} // namespace DialogDress
