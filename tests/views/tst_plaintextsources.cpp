#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Text from outside (the host's names and words, a file's name) must never
// be read as markup: a tooltip, a label or a message box would render a
// host's "<img src='/local/file'>" and draw that file. So every view sets a
// tooltip only through the kit's plain path (Kit::plainToolTip), every label
// it makes is plain text, and message boxes come from plainMessageBox. This
// check reads the sources of the views, the shell and the kit, so a new call
// that skips the plain path fails here rather than in a reader's window.

namespace {

struct Source {
    QString name;
    QString text;
};

QList<Source> sources()
{
    QList<Source> found;
    const QDir root(QStringLiteral(QUILLMERE_SOURCE_DIR "/src"));
    for (const char* folder : {"views", "app", "design"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                qFatal("unreadable source %s", qPrintable(file.fileName()));
            found.append(
                {root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll())});
        }
    }
    return found;
}

int lineOf(const QString& text, qsizetype at)
{
    return int(text.left(at).count(QLatin1Char('\n'))) + 1;
}

// The arguments of the call whose opening parenthesis is at `open`, string
// and character literals skipped.
QString argumentsAt(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == QLatin1Char('\\'))
                    ++i;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return text.mid(open + 1, i - open - 1).simplified();
        }
    }
    return {};
}

// A lone literal of this program's own, in any of the ways it is written.
bool isOwnLiteral(const QString& argument)
{
    static const QRegularExpression literal(
        QStringLiteral("^(?:(?:QStringLiteral|QLatin1String|(?:QObject::)?tr)\\(\"(?:[^\"\\\\]|"
                       "\\\\.)*\"\\)|QString\\(\\)|\\{\\})$"));
    return literal.match(argument).hasMatch();
}

bool isPlainPath(const QString& argument)
{
    return argument.startsWith(QStringLiteral("Kit::plainToolTip(")) ||
           argument.startsWith(QStringLiteral("plainToolTip("));
}

} // namespace

class TestPlainTextSources : public QObject
{
    Q_OBJECT
private slots:
    void theSourcesAreFound();
    void tooltipsGoThroughThePlainPath();
    void labelsArePlainText();
    void messageBoxesArePlain();
};

void TestPlainTextSources::theSourcesAreFound()
{
    const QList<Source> all = sources();
    QVERIFY(all.size() > 100);
    QVERIFY(std::any_of(all.begin(), all.end(), [](const Source& s) {
        return s.name == QStringLiteral("views/voices/auditionbutton.cpp");
    }));
}

void TestPlainTextSources::tooltipsGoThroughThePlainPath()
{
    static const QRegularExpression call(
        QStringLiteral("\\b(setToolTip|setWhatsThis|QToolTip::showText)\\s*\\("));
    static const QRegularExpression role(QStringLiteral("\\bQt::ToolTipRole\\b"));
    QStringList wrong;
    for (const Source& source : sources()) {
        if (source.name == QStringLiteral("design/kit.cpp"))
            continue;
        for (auto it = call.globalMatch(source.text); it.hasNext();) {
            const auto match = it.next();
            const QString arguments = argumentsAt(source.text, match.capturedEnd() - 1);
            const bool plain = match.captured(1) == QStringLiteral("QToolTip::showText")
                                   ? arguments.contains(QStringLiteral("plainToolTip("))
                                   : isPlainPath(arguments) || isOwnLiteral(arguments);
            if (!plain)
                wrong << QStringLiteral("%1:%2: %3(%4)")
                             .arg(source.name)
                             .arg(lineOf(source.text, match.capturedStart()))
                             .arg(match.captured(1), arguments);
        }
        // A model's tooltip is shown as Qt shows any other.
        for (auto it = role.globalMatch(source.text); it.hasNext();) {
            const auto match = it.next();
            const QString following = source.text.mid(match.capturedStart(), 300);
            if (!following.contains(QStringLiteral("plainToolTip(")))
                wrong << QStringLiteral("%1:%2: Qt::ToolTipRole without Kit::plainToolTip")
                             .arg(source.name)
                             .arg(lineOf(source.text, match.capturedStart()));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestPlainTextSources::labelsArePlainText()
{
    // "auto* x = new QLabel(…)", "x = new QLabel(…)", "m_x(new QLabel(…))", "new QLabel;".
    static const QRegularExpression made(
        QStringLiteral("(?:(\\w+)\\s*=\\s*|(\\w+)\\()?new\\s+QLabel\\b(\\s*\\()?"));
    static const QRegularExpression subclass(
        QStringLiteral("class\\s+(\\w+)(?:\\s+final)?\\s*:\\s*public\\s+QLabel\\b"));
    static const QRegularExpression richFormat(
        QStringLiteral("Qt::(RichText|AutoText|MarkdownText)\\b|\\bsetHtml\\s*\\("));
    QStringList wrong;
    const QList<Source> all = sources();
    for (const Source& source : all) {
        const QStringList lines = source.text.split(QLatin1Char('\n'));
        // Whether some line naming `name` sets it (or a list holding it) plain.
        const auto setsPlain = [&lines](const QString& name) {
            const QRegularExpression word(
                QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (!word.match(lines[i]).hasMatch())
                    continue;
                const QString here = lines[i] + (i + 1 < lines.size() ? lines[i + 1] : QString());
                if (here.contains(QStringLiteral("setTextFormat(Qt::PlainText)")))
                    return true;
            }
            return false;
        };
        for (auto it = made.globalMatch(source.text); it.hasNext();) {
            const auto match = it.next();
            const QString name =
                !match.captured(1).isEmpty() ? match.captured(1) : match.captured(2);
            const QString arguments = match.captured(3).isEmpty()
                                          ? QString()
                                          : argumentsAt(source.text, match.capturedEnd() - 1);
            // A label made without text (a picture, or a text set later) is
            // plain as long as no text is ever set on it.
            const bool textless = !arguments.contains(QLatin1Char(',')) &&
                                  !arguments.contains(QLatin1Char('"')) &&
                                  !arguments.contains(QStringLiteral("text")) && !name.isEmpty() &&
                                  !source.text.contains(name + QStringLiteral("->setText("));
            if (name.isEmpty() || !(setsPlain(name) || textless))
                wrong << QStringLiteral("%1:%2: a QLabel not set to Qt::PlainText")
                             .arg(source.name)
                             .arg(lineOf(source.text, match.capturedStart()));
        }
        // A QLabel of its own sets itself plain where it is declared or made.
        for (auto it = subclass.globalMatch(source.text); it.hasNext();) {
            const QString name = it.next().captured(1);
            const QString made = name + QStringLiteral("::") + name + QLatin1Char('(');
            const bool plain = std::any_of(all.begin(), all.end(), [&](const Source& other) {
                return (&other == &source || other.text.contains(made)) &&
                       other.text.contains(QStringLiteral("setTextFormat(Qt::PlainText)"));
            });
            if (!plain)
                wrong << QStringLiteral("%1: %2, a QLabel not set to Qt::PlainText")
                             .arg(source.name, name);
        }
        // Markup is the kit's prose alone.
        if (!source.name.startsWith(QStringLiteral("design/prose"))) {
            for (auto it = richFormat.globalMatch(source.text); it.hasNext();) {
                const auto match = it.next();
                wrong << QStringLiteral("%1:%2: %3")
                             .arg(source.name)
                             .arg(lineOf(source.text, match.capturedStart()))
                             .arg(match.captured(0));
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestPlainTextSources::messageBoxesArePlain()
{
    static const QRegularExpression box(
        QStringLiteral("QMessageBox::(information|warning|critical|question|about)\\s*\\(|new\\s+"
                       "QMessageBox\\b|\\bQMessageBox\\s+\\w+\\s*[({;]"));
    QStringList wrong;
    for (const Source& source : sources()) {
        // The kit's gallery dresses a sample box of its own literal words,
        // set to plain text by hand (the kit cannot reach the views' maker).
        if (source.name == QStringLiteral("views/common/plainmessagebox.cpp")
            || source.name == QStringLiteral("design/gallery.cpp"))
            continue;
        for (auto it = box.globalMatch(source.text); it.hasNext();) {
            const auto match = it.next();
            wrong << QStringLiteral("%1:%2: %3 (use plainMessageBox)")
                         .arg(source.name)
                         .arg(lineOf(source.text, match.capturedStart()))
                         .arg(match.captured(0));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestPlainTextSources)
#include "tst_plaintextsources.moc"
