#pragma once

// Small widgets the paths screens share: a panel filled with one colour token
// (optionally rounded and outlined), the filled open button with its trailing
// arrow, and the load's refusal test.

#include "emberbutton.h"
#include "ink.h"

#include <QWidget>
#include <exception>
#include <optional>

class FilledPanel final : public QWidget
{
    Q_OBJECT
public:
    FilledPanel(AdaptiveColor fill, qreal radius = 0,
                std::optional<AdaptiveColor> border = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    // A rounded panel clips its children to its corners.
    void resizeEvent(QResizeEvent*) override;

private:
    AdaptiveColor m_fill;
    qreal m_radius;
    std::optional<AdaptiveColor> m_border;
};

// An EmberButton whose title stands at the leading side and a symbol at the trailing one.
class TrailingSymbolButton final : public EmberButton
{
    Q_OBJECT
public:
    TrailingSymbolButton(const QString& text, QString symbol, EmberButtonStyle style,
                         QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
};

