#pragma once

// The kit's picker: a choice among a few named options, drawn as the kit's
// rounded raised box with the chosen option and a small up-down chevron, in
// place of the stock square combo box. It is a QComboBox underneath, so
// items, the current index, its signals and keyboard use are the stock ones.
//
//     auto* kind = new Picker(this);
//     kind->addItems({tr("Item"), tr("Excerpt")});

#include <QComboBox>

class Picker : public QComboBox
{
    Q_OBJECT
public:
    explicit Picker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the picker draws, resolved for the scheme.
    struct Look {
        QColor text;
        QColor fill;
        QColor outline;
        QColor chevron;
        qreal opacity;
    };
    Look look() const;

    // Opens the list on the kit's surface: the raised, rounded box with a lit
    // hairline edge, in place of the stock square popup.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void dressPopup();

    bool m_hovering = false;
    bool m_popupDressed = false;
};
