#include "sheets/stackedshots.h"

#include "accentpalette.h"
#include "contrast.h"
#include "ink.h"
#include "theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <QHash>
#include <QRegion>

#include <algorithm>
#include <memory>
#include <vector>

namespace StackedShots {

namespace {
// The window round the layers.
constexpr int margin = 40;

QList<Dimming>& dimmings()
{
    static QList<Dimming> measured;
    return measured;
}

// Where `widget` lies in `window`'s picture.
QRect placeIn(QWidget* widget, QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The dim of a ground from `before` to `after` inside `area`: on a grid of
// points there, those of the ground (the colour most of them show in
// `before`, so neither text nor icons count), the least contrast between
// the picture before and after. 0 where no point shows the ground.
double dimOf(const QImage& before, const QImage& after, const QRegion& area)
{
    QList<QPoint> points;
    const QRect bounds = area.boundingRect() & before.rect() & after.rect();
    for (int y = bounds.top() + 4; y < bounds.bottom(); y += 12)
        for (int x = bounds.left() + 4; x < bounds.right(); x += 12)
            if (area.contains(QPoint(x, y)))
                points << QPoint(x, y);
    QHash<QRgb, int> counts;
    for (const QPoint& at : points)
        ++counts[before.pixel(at)];
    if (counts.isEmpty())
        return 0;
    const QRgb ground = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; })
                            ->first;
    double least = 0;
    for (const QPoint& at : points) {
        if (before.pixel(at) != ground)
            continue;
        const double ratio = Contrast::ratio(after.pixelColor(at), before.pixelColor(at));
        least = least == 0 ? ratio : std::min(least, ratio);
    }
    return least;
}
} // namespace

QList<Dimming> measuredDimmings()
{
    return dimmings();
}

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
        // The page undimmed, and then as each sheet opens over it.
        QList<QImage> stages{window->grab().toImage()};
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
            stages << window->grab().toImage();
            beneath = sheet;
        }
        QApplication::processEvents();
        // The sheets lie inside the window, each in its layer over the
        // dimmed page: the window's own picture is what the screen shows.
        const QImage picture = window->grab().toImage();
        Dimming dim{.shot = name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))};
        QRegion page(picture.rect());
        // Each sheet with the shadow round it.
        for (const auto& sheet : sheets)
            page -= placeIn(sheet.get(), window.get()).adjusted(-40, -40, 40, 40);
        dim.page = dimOf(stages.first(), picture, page);
        if (sheets.size() >= 2) {
            // The sheet beneath the top one, where the top one leaves it in view.
            QWidget* lower = sheets[sheets.size() - 2].get();
            const QRegion aside = QRegion(placeIn(lower, window.get())) - placeIn(sheets.back().get(), window.get());
            dim.sheetBeneath = dimOf(stages[stages.size() - 2], picture, aside);
        }
        dimmings() << dim;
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
