#pragma once

// The bar over every sheet and editor: the title in the middle, the button
// that leaves ("Done", or "Cancel" where leaving drops changes) at the
// leading edge and the sheet's main action, filled, at the trailing edge.
// Leading and trailing follow the layout direction, so a right-to-left
// interface mirrors the bar as its platform does. Further controls (a
// spinner, a quiet second action) join either side. It lies on the surface
// colour with a hairline under it.
//
// The main action is the sheet's default: Return or Enter that no control of
// the sheet takes for itself (a one-line field, a picker, a button other than
// a default one) presses it, while it is enabled and not busy. A multi-line
// field keeps Return for its new line.
//
//     auto* bar = new SheetBar({.title = tr("Story notes"), .leading = tr("Done"),
//                               .primary = tr("Save")}, this);
//     connect(bar->leadingButton(), &QAbstractButton::clicked, this, &QDialog::reject);

#include "emberbutton.h"
#include "inklabel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

struct SheetBarArgs {
    QString title = {};
    std::optional<QString> leading = {};
    std::optional<QString> primary = {};
};

class SheetBar : public QWidget
{
    Q_OBJECT
public:
    explicit SheetBar(SheetBarArgs args, QWidget* parent = nullptr);

    InkLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);
    // The leaving button and the main action; null when the bar has none.
    EmberButton* leadingButton() const { return m_leading; }
    EmberButton* primaryButton() const { return m_primary; }
    // Another control after the leading button, or before the main action.
    void addLeading(QWidget* control);
    void addTrailing(QWidget* control);

    static constexpr int barHeight = 52;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void balance();
    // Listens for the keys that reach the sheet's window unhandled.
    void watchWindow();

    InkLabel* m_title;
    EmberButton* m_leading = nullptr;
    EmberButton* m_primary = nullptr;
    QWidget* m_leadingSide;
    QWidget* m_trailingSide;
    QHBoxLayout* m_leadingRow;
    QHBoxLayout* m_trailingRow;
    QPointer<QWidget> m_watched;
};
