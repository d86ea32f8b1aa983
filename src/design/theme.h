#pragma once

// The presentation environment of the whole process: which scheme (dark or
// light) the interface is drawn in and which accent palette tints it. Every
// kit control resolves its colours against it at paint time, so a change
// repaints everything without rebuilding a widget. It also keeps the Fusion
// style and an application palette built from the colour tokens, which dress
// the stock widgets (line edits, menus, tooltips).

#include "accentpalette.h"

#include <QObject>
#include <QPalette>

#include <optional>

class QApplication;
class QWidget;

class Theme final : public QObject {
    Q_OBJECT
public:
    // Made on first use, on the main thread, after the QApplication.
    static Theme& instance();

    // Dresses the application in the kit's style and the tokens' palette and
    // follows the platform's scheme changes from then on (Kit::install).
    void attach(QApplication& app);

    // The scheme the interface is drawn in now.
    bool isDark() const;
    // The forced scheme: none follows the system's, true is dark, false light.
    std::optional<bool> preferredDark() const { return m_preferred; }
    void setPreferredDark(std::optional<bool> dark);

    // The system's scheme as last read from the platform palette.
    bool systemIsDark() const { return m_systemDark; }
    // Stand-in for a platform colour-scheme query: a palette whose window colour
    // is darker than mid-grey counts as dark.
    static bool paletteLooksDark(const QPalette& palette);

    // The accent palette, the "environment" every control reads its accent from.
    const AccentPalette& palette() const { return m_palette; }
    void setPalette(const AccentPalette& palette);
    // An accent for one widget and everything inside it (none removes it):
    // a sheet that keeps its own tint whatever accent the reader chose.
    static void setScopedPalette(QWidget* widget, std::optional<AccentPalette> palette);
    // The accent a control draws with: the nearest scoped accent among the
    // widget and its ancestors, else the process accent. Read at paint time.
    static AccentPalette paletteFor(const QWidget* widget);

    // The palette given to stock widgets for a scheme.
    QPalette widgetPalette(bool dark) const;

signals:
    // The scheme or the accent changed (sent only for real changes).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Theme();
    void rereadSystemScheme();
    void apply();

    std::optional<bool> m_preferred;
    bool m_systemDark = false;
    bool m_applied = false;
    bool m_rereading = false;
    bool m_rereadQueued = false;
    AccentPalette m_palette = AccentPalette::ember();
};
