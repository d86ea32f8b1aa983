#include "fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace {

QFont::Weight qtWeight(Fonts::Weight weight)
{
    switch (weight) {
    case Fonts::Weight::regular: return QFont::Normal;
    case Fonts::Weight::medium: return QFont::Medium;
    case Fonts::Weight::semibold: return QFont::DemiBold;
    case Fonts::Weight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QFont make(const QStringList& families, QFont::StyleHint hint, qreal size, Fonts::Weight weight)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint, QFont::PreferAntialias);
    // Sizes are logical pixels; QFont takes points at the screen's logical dpi.
    qreal dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(qtWeight(weight));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace

namespace Fonts {

QFont ui(qreal size, Weight weight)
{
    static const QStringList families{QStringLiteral("Noto Sans"), QStringLiteral("Inter"),
                                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
    return make(families, QFont::SansSerif, size, weight);
}

QFont prose(qreal size, Weight weight)
{
    static const QStringList families{QStringLiteral("Noto Serif"), QStringLiteral("Gentium Plus"),
                                      QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")};
    return make(families, QFont::Serif, size, weight);
}

QFont mono(qreal size, Weight weight)
{
    static const QStringList families{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono"),
                                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
    return make(families, QFont::Monospace, size, weight);
}

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

} // namespace Fonts
