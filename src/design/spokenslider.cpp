/*
 * Lets a slider be heard in words and in the reader's units by giving it an accessible interface
 * of its own. speakSliderValue stores the SpokenValue in a child object of the slider and, on its
 * first call, installs a factory with QAccessible. When Qt asks for a slider's interface, the
 * factory answers only if that child is there. The interface looks the child up again for each
 * query and converts between track steps and units.
 */
#include "spokenslider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>

namespace {

// Rides on the slider as a child object, so the value lives as long as the slider.
class SpokenValueHolder final : public QObject {
public:
    SpokenValueHolder(SpokenValue value, QSlider* slider) : QObject(slider), value(std::move(value)) {}
    const SpokenValue value;
};

SpokenValueHolder* holderOf(QObject* object)
{
    return object ? object->findChild<SpokenValueHolder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

class SpokenSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenSliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value().spoken();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return value().fromStep(slider()->value()); }
    void setCurrentValue(const QVariant& v) override { slider()->setValue(value().toStep(v.toDouble())); }
    QVariant maximumValue() const override { return value().maximum; }
    QVariant minimumValue() const override { return value().minimum; }
    QVariant minimumStepSize() const override { return value().stepSize; }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    // Dereferenced unchecked, as the factory makes this interface only for a slider with a holder.
    const SpokenValue& value() const { return holderOf(widget())->value; }
};

} // namespace

void speakSliderValue(QSlider* slider, SpokenValue value)
{
    static const bool factory = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* slider = qobject_cast<QSlider*>(object); slider && holderOf(slider))
                return new SpokenSliderAccessible(slider);
            // Null leaves other sliders to Qt's usual interface.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(factory);
    // The old holder goes first, or holderOf could still find it.
    delete holderOf(slider);
    new SpokenValueHolder(std::move(value), slider);
}
