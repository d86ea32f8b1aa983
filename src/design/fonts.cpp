#include "fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTextCharFormat>
#include <QThread>

#include <map>
#include <tuple>
#include <utility>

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
        // One list of the installed families, looked through for each name:
        // QFontDatabase::hasFamily builds that list again for every name it
        // is asked, and asks fontconfig for an alias of each, which took
        // 6 ms of the first screen's making.
        const QStringList families = QFontDatabase::families();
        QStringList found;
        for (const QStringList* group : order)
            for (const QString& family : *group)
                if (found.size() < 2 && families.contains(family, Qt::CaseInsensitive))
                    found.append(family);
        return found;
    }();
    return installed;
}

QFont make(const QStringList& families, QFont::StyleHint hint, qreal size, Fonts::Weight weight)
{
    // Sizes are logical pixels; QFont takes points at the screen's logical dpi.
    qreal dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    // Each font is made once and handed out as copies of it. A font made
    // afresh (a control's paint asks for its type each time) holds on to
    // nothing between paints: once Qt's font cache had let its face go (it
    // lets go of faces nobody holds when other text fills it, as a passage
    // streaming in does), the next paint looked the face up anew through
    // fontconfig, over a millisecond for the composer's chips as a passage
    // settled. The font kept here holds its face. Kept on the interface's
    // thread, where fonts are drawn with, and to the end, so that no face
    // is let go after the application has gone.
    using Key = std::tuple<const QStringList*, qreal, qreal, Fonts::Weight>;
    static auto* const made = new std::map<Key, QFont>();
    const bool keeps = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const Key key{&families, size, dpi, weight};
    if (keeps) {
        if (const auto found = made->find(key); found != made->end())
            return found->second;
    }
    QFont font;
    font.setFamilies(families + cjkFamilies());
    font.setStyleHint(hint, QFont::PreferAntialias);
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(qtWeight(weight));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    if (keeps)
        made->emplace(key, font);
    return font;
}

// Fonts are kept on the interface's thread, where they are drawn with.
bool keepsFontsHere()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// All a font is made of, as a key: QFont::key names its first family only.
QString fontDescription(const QFont& font)
{
    return font.key() + u'|' + font.families().join(u',') + u'|' + QString::number(int(font.hintingPreference()));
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
    // Made once too, as the types are: a font given its spacing afresh on
    // each paint is a new font each time, which holds no face between paints.
    static auto* const made = new std::map<std::pair<QString, qreal>, QFont>();
    if (!keepsFontsHere()) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        return font;
    }
    std::pair<QString, qreal> key{fontDescription(font), tracking};
    if (const auto found = made->find(key); found != made->end())
        return found->second;
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    made->emplace(std::move(key), font);
    return font;
}

QFont held(const QFont& font)
{
    static auto* const made = new std::map<QString, QFont>();
    if (!keepsFontsHere())
        return font;
    QString key = fontDescription(font);
    if (const auto found = made->find(key); found != made->end())
        return found->second;
    const QFont kept = made->emplace(std::move(key), font).first->second;
    // A font holds its face once it has looked it up: at once, here.
    QFontMetricsF(kept).ascent();
    return kept;
}

void holdRunFace(const QFont& font, const QTextCharFormat& format)
{
    held(format.font().resolve(font));
}

} // namespace Fonts
