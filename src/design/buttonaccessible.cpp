/*
 * Gives screen readers an interface for buttons that Qt knows only as QAbstractButton. install()
 * registers a factory, Qt asks it when such a button's interface is wanted, and the object it
 * returns reads role, state and name from the live button and turns press and toggle actions into
 * click().
 */
#include "buttonaccessible.h"

#include "clickguard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class PlainButtonAccessible final : public QAccessibleWidget {
public:
    explicit PlainButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)") : QStringLiteral("clicked()"));
    }

    QAccessible::Role role() const override
    {
        if (!button()->isCheckable())
            return QAccessible::Button;
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        s.pressed = button()->isDown();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // Only a name that the base class leaves empty falls back to the caption, without its
        // mnemonic mark: "&Save" is read as "Save".
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (button()->isCheckable())
            names << toggleAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction() && !(name == toggleAction() && button()->isCheckable())) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // click() sends no mouse or key event, so the event filter that stops presses on a busy
        // button does not see it; the busy state has to be asked for here.
        if (button()->isEnabled() && !ClickGuard::isBusy(button()))
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

} // namespace

void ButtonAccessible::install()
{
    static const bool installed = [] {
        // Reached for a class only when nothing more particular answered for
        // the classes it derives from QAbstractButton by: Qt's own buttons
        // answer at their own names, and a screen's factory for its own class
        // comes first.
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            // Qt tries the class names from the most derived upwards, so this name turns up for an
            // object that inherits QAbstractButton, which makes the cast valid.
            if (className == QLatin1String("QAbstractButton") && object && object->isWidgetType())
                return new PlainButtonAccessible(static_cast<QAbstractButton*>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
