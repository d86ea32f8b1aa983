#pragma once

// The application's button: filled with the accent for a view's main action,
// or a quiet raised button whose text takes a tint for the others. It is
// guarded against double presses (ClickGuard).

#include "ink.h"

#include <QAbstractButton>

#include <optional>

struct EmberButtonStyle {
    // Fill of a filled button, text of an unfilled one; none means the accent's base.
    std::optional<AdaptiveColor> tint;
    bool filled = false;
};

class EmberButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EmberButton(const QString& text, EmberButtonStyle style = {}, QWidget* parent = nullptr);

    // The two roles views use: `primary`, a view's main action, filled with
    // the accent; `quiet`, any other action, raised with dim text. A given
    // `identifier` becomes the button's objectName.
    static EmberButton* primary(const QString& text, QWidget* parent = nullptr,
                                const QString& identifier = {});
    static EmberButton* quiet(const QString& text, QWidget* parent = nullptr,
                              const QString& identifier = {});

    // Changes the title; the accessible name follows it ("Begin" becoming
    // "Beginning…" is heard as such) unless the caller named the button
    // otherwise. Hides QAbstractButton::setText, which is not virtual.
    void setText(const QString& text);

    void setButtonStyle(EmberButtonStyle style);
    EmberButtonStyle buttonStyle() const { return m_style; }
    // A named symbol before the title (none: the title alone).
    void setLeadingSymbol(std::optional<QString> symbol);
    const std::optional<QString>& leadingSymbol() const { return m_symbol; }
    // Where symbol and title sit: Qt::AlignHCenter (the default) or Qt::AlignLeft.
    void setContentAlignment(Qt::Alignment alignment);
    Qt::Alignment contentAlignment() const { return m_alignment; }
    // Busy with what it started: drawn as unavailable, it keeps the focus
    // and ignores every press until idle (ClickGuard).
    void setBusy(bool busy);
    bool isBusy() const;

    // What the button draws in its present state, resolved for the scheme.
    struct Look {
        QColor text;
        QColor fill;
        qreal fillOpacity;
        QColor outline;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EmberButtonStyle m_style;
    std::optional<QString> m_symbol;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
