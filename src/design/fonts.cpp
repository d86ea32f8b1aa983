#include "fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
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

// Installed families holding the CJK ideographs, the reader's own language's
// forms first. Named after a font's own families, a run of ideographs finds
// its glyphs at once; left to the system's fallback list, which outside a
// CJK locale reaches them after a hundred fonts or more, asked again for each
// character, laying out 100,000 ideographs took over two seconds.
const QStringList& cjkFamilies()
{
    static const QStringList installed = [] {
        const QStringList japanese{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
                                   QStringLiteral("Hiragino Sans"), QStringLiteral("Yu Gothic")};
        const QStringList simplified{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                     QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei")};
        const QStringList traditional{QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Source Han Sans TC"),
                                      QStringLiteral("PingFang TC"), QStringLiteral("Microsoft JhengHei")};
        const QStringList korean{QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Source Han Sans KR"),
                                 QStringLiteral("Apple SD Gothic Neo"), QStringLiteral("Malgun Gothic")};
        const QStringList any{QStringLiteral("Droid Sans Fallback"), QStringLiteral("WenQuanYi Micro Hei")};
        const QLocale locale = QLocale::system();
        QList<const QStringList*> order{&japanese, &simplified, &traditional, &korean};
        if (locale.language() == QLocale::Korean)
            order = {&korean, &japanese, &simplified, &traditional};
        else if (locale.language() == QLocale::Chinese)
            order = locale.script() == QLocale::TraditionalHanScript ||
                            locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                        ? QList<const QStringList*>{&traditional, &simplified, &japanese, &korean}
                        : QList<const QStringList*>{&simplified, &traditional, &japanese, &korean};
        order.append(&any);
        QStringList found;
        for (const QStringList* group : order)
            for (const QString& family : *group)
                if (found.size() < 2 && QFontDatabase::hasFamily(family))
                    found.append(family);
        return found;
    }();
    return installed;
}

QFont make(const QStringList& families, QFont::StyleHint hint, qreal size, Fonts::Weight weight)
{
    QFont font;
    font.setFamilies(families + cjkFamilies());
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
