#pragma once

// One layer with a sheet laid over it, as the window shows a sheet: the
// layer beneath dimmed by the sheet's layer, the sheet with its rim centred
// inside it. For the stacked cases (the voice picker over story settings,
// Images over the reader).

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace StackedShots {

struct Layers {
    // The layer beneath, made as a window of its own.
    std::function<QWidget*()> lower;
    QSize lowerSize;
    // The sheet over it: a window of `lower`, not yet shown.
    std::function<QWidget*(QWidget* lower)> upper;
};

// "<name>-dark.png" and "<name>-light.png" in `folder`; the paths written.
QStringList render(const QString& folder, const QString& name, const Layers& layers);

// A window with sheets open over it, from the window's own picture: the
// window's page dimmed, each sheet inside the window, framed by no window
// manager; an upper sheet over (and dimming) the one beneath it.
struct OverWindow {
    std::function<QWidget*()> window;
    QSize windowSize;
    // Each sheet over the one before it (the first over the window), not yet shown.
    QList<std::function<QWidget*(QWidget* beneath)>> sheets;
};

QStringList renderOverWindow(const QString& folder, const QString& name, const OverWindow& layers);

// How much a picture of renderOverWindow dims what lies beneath its top
// sheet, measured on the window's own pictures: the page's ground dimmed
// against the same ground before any sheet was open, and, where sheets are
// stacked, the lower sheet's ground dimmed against it as it was alone on top.
struct Dimming {
    QString shot; // "<name>-dark" or "<name>-light"
    double page = 0;
    double sheetBeneath = 0; // 0 where only one sheet is open
};

// The dimmings measured by renderOverWindow since the program began.
QList<Dimming> measuredDimmings();

} // namespace StackedShots
