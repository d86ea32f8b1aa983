#pragma once

// A selectable option chip: a mark, a title, an optional quieter detail line
// and a busy spinner. The mark says the state in shape as well as colour: an
// empty ring or box while off; while on, a filled radio dot (one choice of a
// group is on) or a check (several may be), with the selected tint
// (Tint::selectedFill) behind and a firm outline in the accent, the same for
// every chip of every group. `stacked` chips take the whole width and wrap
// their detail. A chip's state follows isOn only: pressing it (mouse, Space,
// or the action assistive technology offers) asks, and its screen decides.

#include "ink.h"

#include <QAbstractButton>

#include <optional>

class QPainter;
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
    // How the chip marks being on: a radio dot where one choice of its group
    // is on at a time, a check where several may be.
    enum class Mark { radio, check };

    //     new SelectChip({.title = "Gentle", .detail = "Rules bend", .on = true}, parent);
    explicit SelectChip(SelectChipArgs args, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setDetail(std::optional<QString> detail);
    void setMark(Mark mark);
    Mark mark() const { return m_mark; }
    // The least width the chip takes: its group's widest, so a group reads as
    // one set. Its content stays at the leading edge.
    void setLeastWidth(int width);
    // The width the chip asks for by itself.
    int naturalWidth() const;
    // Less room round the title and the mark, for a row of chips in a
    // narrow column that would otherwise not stand on one line.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The least height the chip takes: its group's tallest, so a chip without
    // a detail line stands as tall as its neighbours that have one.
    void setLeastHeight(int height);
    // The height the chip asks for by itself.
    int naturalHeight() const;

    // The chip's ground and edge, and its mark, for any tile that stands for
    // one choice of a list (a voice of the voice picker), so a chosen tile
    // looks the same wherever it is. `hovered` firms the edge of a tile that
    // is not chosen, never as far as a chosen one's.
    static void paintGround(QPainter& painter, const QWidget* tile, const QRectF& rect, bool on, bool hovered = false);
    static void paintMark(QPainter& painter, const QWidget* tile, const QRectF& box, Mark mark, bool on);
    static constexpr int markSize = 14;

    struct Look {
        QColor title;
        bool semibold;
        QColor fill;
        QColor outline;
        qreal outlineWidth;
        Mark mark;
        bool markFilled; // the dot or check shows
        QColor markColor;
        qreal opacity;
        bool showsSpinner;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_stacked; }
    int heightForWidth(int width) const override;

signals:
    // The natural width changed (a detail or the busy spinner).
    void naturalWidthChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {} // the state follows isOn only

private:
    bool hasDetail() const { return m_detail && !m_detail->isEmpty(); }
    void refreshAccessibility();
    QFont titleFont() const;
    int textWidthFor(int width) const;
    static void paintMark(QPainter& painter, const QRectF& box, Mark mark, bool filled, const QColor& color);

    QString m_title;
    std::optional<QString> m_detail;
    bool m_on;
    bool m_busy;
    bool m_stacked;
    Mark m_mark = Mark::radio;
    int padding() const;
    int spacing() const;
    int m_leastWidth = 0;
    bool m_compact = false;
    int m_leastHeight = 0;
    mutable int m_titleWidth = -1;
    SpinTicker* m_ticker;
};
