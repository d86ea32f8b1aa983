#include "sheets/stackedshots.h"

#include "accentpalette.h"
#include "ink.h"
#include "theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

namespace StackedShots {

namespace {
// The window round the layers.
constexpr int margin = 40;
} // namespace

QStringList render(const QString& folder, const QString& name, const Layers& layers)
{
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    QStringList written;
    Theme& theme = Theme::instance();
    const auto previousScheme = theme.preferredDark();
    const AccentPalette previousPalette = theme.palette();
    theme.setPalette(AccentPalette::ember());
    for (bool dark : {true, false}) {
        theme.setPreferredDark(dark);
        std::unique_ptr<QWidget> lower(layers.lower());
        lower->setAttribute(Qt::WA_DontShowOnScreen);
        lower->resize(layers.lowerSize);
        lower->show();
        QApplication::processEvents();
        // The sheet goes before the layer it lies over.
        std::unique_ptr<QWidget> upper(layers.upper(lower.get()));
        upper->show();
        QApplication::processEvents();
        // The layer as it looks with the sheet inside it, dimmed by the
        // sheet's layer; a sheet of no window (a window of its own) over it
        // where a modal sheet opens: centred. Round both, the window they
        // came from, dimmed, where either is smaller.
        const QSize whole = lower->size().expandedTo(upper->size()) + QSize(2 * margin, 2 * margin);
        QImage picture(whole, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&picture);
            p.fillRect(picture.rect(), Ink::page.resolve());
            p.fillRect(picture.rect(), Ink::scrim.resolve());
            const auto centred = [&whole](const QWidget* w) {
                return QPoint((whole.width() - w->width()) / 2, (whole.height() - w->height()) / 2);
            };
            p.drawImage(centred(lower.get()), lower->grab().toImage());
            if (upper->isWindow())
                p.drawImage(centred(upper.get()), upper->grab().toImage());
        }
        upper.reset();
        const QString path = dir.filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        if (picture.save(path))
            written << path;
    }
    theme.setPalette(previousPalette);
    theme.setPreferredDark(previousScheme);
    return written;
}

QStringList renderOverWindow(const QString& folder, const QString& name, const OverWindow& layers)
{
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    QStringList written;
    Theme& theme = Theme::instance();
    const auto previousScheme = theme.preferredDark();
    const AccentPalette previousPalette = theme.palette();
    theme.setPalette(AccentPalette::ember());
    for (bool dark : {true, false}) {
        theme.setPreferredDark(dark);
        std::unique_ptr<QWidget> window(layers.window());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // Somewhere on the screen, as a window is: each sheet places itself
        // by the window's place.
        window->setGeometry(QRect(QPoint(120, 90), layers.windowSize));
        window->show();
        QApplication::processEvents();
        std::vector<std::unique_ptr<QWidget>> sheets;
        QWidget* beneath = window.get();
        for (const auto& make : layers.sheets) {
            sheets.emplace_back(make(beneath));
            QWidget* sheet = sheets.back().get();
            if (auto* dialog = qobject_cast<QDialog*>(sheet))
                dialog->open();
            else
                sheet->show();
            QApplication::processEvents();
            beneath = sheet;
        }
        QApplication::processEvents();
        // The sheets lie inside the window, each in its layer over the
        // dimmed page: the window's own picture is what the screen shows.
        const QImage picture = window->grab().toImage();
        while (!sheets.empty())
            sheets.pop_back();
        const QString path = dir.filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        if (picture.save(path))
            written << path;
    }
    theme.setPalette(previousPalette);
    theme.setPreferredDark(previousScheme);
    return written;
}

} // namespace StackedShots
