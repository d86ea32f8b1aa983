#pragma once

// A selectable option chip: a title, an optional quieter detail line and a
// busy spinner; its on state is the selected tint (Tint::selectedFill), the
// same for every chip of every group. `stacked` chips take the
// whole width and wrap their detail.

#include "ink.h"

#include <QAbstractButton>

#include <optional>

class SpinTicker;

struct SelectChipArgs {
    QString title = {};
    std::optional<QString> detail = {};
    bool on = false;
    bool busy = false;
    bool stacked = false;
};

class SelectChip : public QAbstractButton {
    Q_OBJECT
public:
    //     new SelectChip({.title = "Gentle", .detail = "Rules bend", .on = true}, parent);
    explicit SelectChip(SelectChipArgs args, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setDetail(std::optional<QString> detail);

    struct Look {
        QColor title;
        bool semibold;
        QColor fill;
        QColor outline;
        qreal opacity;
        bool showsSpinner;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_stacked; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {} // the state follows isOn only

private:
    bool hasDetail() const { return m_detail && !m_detail->isEmpty(); }
    void refreshAccessibility();
    QFont titleFont() const;
    int textWidthFor(int width) const;

    QString m_title;
    std::optional<QString> m_detail;
    bool m_on;
    bool m_busy;
    bool m_stacked;
    SpinTicker* m_ticker;
};
