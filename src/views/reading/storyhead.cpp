/*
 * Builds the story's header as a column of widgets made from copies of the title, seed and
 * perspective. setStory() compares those copies with the new story and, on a difference, has
 * rebuild() delete the whole column and make it again, so nothing is patched in place. The static
 * helpers turn story data into the strings shown, and rebuild() records these in m_texts and
 * m_tags as it goes. The premise is the one text with a line limit: its label measures, paints and
 * reports its lines through clampedLines(), so what is drawn and what premiseLines() returns
 * agree.
 */
#include "storyhead.h"

#include "disclosure.h"
#include "fonts.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "wraprow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// A wrapping label that shows at most `lines` lines and cuts the rest.
class ClampedLabel : public InkLabel
{
public:
    ClampedLabel(const QString& text, const QFont& font, AdaptiveColor color, int lines,
                 QWidget* parent)
        : InkLabel(text, font, color, parent), m_lines(lines)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    int heightForWidth(int width) const override
    {
        // The layout asks for the height at a given width; capping the answer is what keeps a long
        // premise from pushing the rest of the header down.
        return std::min(InkLabel::heightForWidth(width), limit());
    }
    QSize sizeHint() const override
    {
        QSize size = InkLabel::sizeHint();
        size.setHeight(std::min(size.height(), limit()));
        return size;
    }
    QSize minimumSizeHint() const override
    {
        // A minimum width of 0 lets the column become narrower than the text, which then wraps;
        // one line is the least height.
        return {0, std::min(QFontMetrics(font()).height(), limit())};
    }
    // The tallest the label asks to be. With a line spacing of 20 and three lines this is 20 * 3 +
    // 2 = 62 pixels.
    int limit() const { return QFontMetrics(font()).lineSpacing() * m_lines + 2; }

    QStringList shownLines() const
    {
        return StoryHead::clampedLines(text(), font(), contentsRect().width(), m_lines);
    }

protected:
    // Drawn line by line, so a text cut after its last line says so with an
    // ellipsis rather than stopping mid-sentence; assistive technology still
    // reads the whole text.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        // The same line spacing that limit() counts with, so the lines drawn fit the height asked
        // for.
        const int step = QFontMetrics(font()).lineSpacing();
        int y = area.top();
        for (const QString& line : shownLines()) {
            p.drawText(QRect(area.left(), y, area.width(), step), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       line);
            y += step;
        }
    }

private:
    int m_lines;
};

ClampedLabel* premiseLabel(QWidget* head)
{
    // ClampedLabel has no Q_OBJECT of its own, so findChild's type test only checks for the
    // nearest base that has one. The object name is what picks out the premise: no other direct
    // child of the head may carry it.
    return head->findChild<ClampedLabel*>(QStringLiteral("story.premise"), Qt::FindDirectChildrenOnly);
}

InkLabel* plainWrapped(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
{
    auto* label = wrapped(new InkLabel(text, font, color, parent));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Builds one character's block and appends the strings it shows to `texts` in the same order, so
// the caller's record matches the widgets. An empty detail gets neither a label nor an entry.
QWidget* characterSummary(const QString& title, const Domain::CharacterSeed& seed, QWidget* parent,
                          QStringList& texts)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    column->addWidget(new SectionLabel(title, Ink::muted, box));
    const QString headline = StoryHead::headline(seed);
    column->addWidget(
        plainWrapped(headline, Fonts::ui(13.5, Fonts::Weight::medium), Ink::prose, box));
    texts << title << headline;
    const QString detail = StoryHead::detail(seed);
    if (!detail.isEmpty()) {
        column->addWidget(plainWrapped(detail, Fonts::ui(TypeScale::note), Ink::muted, box));
        texts << detail;
    }
    return box;
}

} // namespace

QString StoryHead::descriptor(const Domain::StorySeed& seed)
{
    QStringList parts;
    // World comes first, then tone. With the world " A drowned city. " and the tone "Wry" the
    // result is "A drowned city · Wry"; a blank part is skipped and leaves no stray separator.
    for (const QString& raw : {seed.world, seed.tone}) {
        QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // One full stop is dropped, not all of them: "And then..." keeps two.
        if (part.endsWith(QLatin1Char('.')))
            part.chop(1);
        parts << part;
    }
    return parts.join(separator);
}

QString StoryHead::castSummary(const Domain::StorySeed& seed)
{
    const qsizetype n = seed.companions.size();
    if (n == 0)
        return QStringLiteral("you");
    if (n == 1)
        return QStringLiteral("you and 1 other");
    return QStringLiteral("you and ") + QString::number(n) + QStringLiteral(" others");
}

QString StoryHead::shownTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

std::optional<QString> StoryHead::toldAs(const std::optional<Domain::Perspective>& perspective)
{
    if (!perspective)
        return std::nullopt;
    switch (*perspective) {
    case Domain::Perspective::first:
        return QStringLiteral("Told as: I");
    case Domain::Perspective::second:
        return QStringLiteral("Told as: You");
    case Domain::Perspective::third:
        break;
    }
    // Third person leaves the switch and ends here, and so would a value outside the enum, so each
    // path returns a text.
    return QStringLiteral("Told as: They");
}

QString StoryHead::headline(const Domain::CharacterSeed& seed)
{
    QString line = seed.name.isEmpty() ? QStringLiteral("Unnamed") : seed.name;
    if (!seed.pronouns.isEmpty())
        line += separator + seed.pronouns;
    return line;
}

QString StoryHead::detail(const Domain::CharacterSeed& seed)
{
    QStringList parts;
    for (const QString& part :
         {seed.role, seed.nature,
          seed.desire.isEmpty() ? QString() : QStringLiteral("Wants: ") + seed.desire})
        if (!part.isEmpty())
            parts << part;
    return parts.join(separator);
}

StoryHead::StoryHead(const Domain::Story& story, QWidget* parent)
    : QWidget(parent), m_title(story.title), m_seed(story.seed),
      m_perspective(story.settings.perspective), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("reader.head"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::group);
    rebuild();
}

void StoryHead::setStory(const Domain::Story& story)
{
    // Just the fields drawn are compared. Other changes to the story keep the widgets, and with
    // them the open or closed state of the cast section.
    if (story.title == m_title && story.seed == m_seed &&
        story.settings.perspective == m_perspective)
        return;
    m_title = story.title;
    m_seed = story.seed;
    m_perspective = story.settings.perspective;
    rebuild();
}

QStringList StoryHead::shownTexts() const
{
    return m_texts;
}

// Empties the layout and fills it again from the members. Pointers to the old child widgets, such
// as one got from cast(), are dead afterwards.
void StoryHead::rebuild()
{
    // Read before the loop below deletes the section, then given to the new one so that a rebuild
    // does not close what the reader opened. On the first build there is no section and it starts
    // closed.
    const bool wasOpen = m_cast && m_cast->isOpen();
    // takeAt() hands the item over to the caller, but not its widget, so both are deleted here.
    // Deleting a widget takes its own layout and children with it.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    // The section was deleted with the other widgets, so the pointer must not outlive the loop.
    m_cast = nullptr;
    m_texts.clear();
    m_tags.clear();

    const QString title = shownTitle(m_title);
    m_layout->addWidget(
        plainWrapped(title, Fonts::prose(30, Fonts::Weight::semibold), Ink::prose, this));
    m_texts << title;
    if (!m_seed.premise.isEmpty()) {
        auto* premise = new ClampedLabel(m_seed.premise, Fonts::prose(TypeScale::lead), Ink::proseDim, 3, this);
        premise->setObjectName(QStringLiteral("story.premise"));
        m_layout->addWidget(premise);
        m_texts << m_seed.premise;
    }
    const std::optional<QString> told = toldAs(m_perspective);
    const QString described = descriptor(m_seed);
    // The two lines share one box with its own small spacing, and the box is made only when at
    // least one has text, so the column gets no empty gap.
    if (told || !described.isEmpty()) {
        auto* how = new QWidget(this);
        auto* column = new QVBoxLayout(how);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        if (told) {
            column->addWidget(new SectionLabel(*told, Ink::muted, how), 0, Qt::AlignLeft);
            m_texts << *told;
        }
        if (!described.isEmpty()) {
            column->addWidget(plainWrapped(described, Fonts::ui(TypeScale::note), Ink::muted, how));
            m_texts << described;
        }
        m_layout->addWidget(how);
    }
    if (!m_seed.themes.isEmpty()) {
        auto* themes = new QWidget(this);
        auto* row = new WrapRow(6, 6, themes);
        // A theme given twice gets a tag each time.
        for (const QString& theme : std::as_const(m_seed.themes)) {
            row->addWidget(new Tag(theme, Ink::muted, themes));
            m_tags << theme;
        }
        m_layout->addWidget(themes);
    }
    auto* detail = new QWidget(this);
    auto* people = new QVBoxLayout(detail);
    people->setContentsMargins(0, 4, 0, 4);
    people->setSpacing(Spacing::inset);
    QStringList castTexts;
    people->addWidget(
        characterSummary(QStringLiteral("You"), m_seed.protagonist, detail, castTexts));
    for (const Domain::CharacterSeed& companion : std::as_const(m_seed.companions))
        people->addWidget(
            characterSummary(QStringLiteral("Companion"), companion, detail, castTexts));
    m_cast = new Disclosure(QStringLiteral("Cast"), castSummary(m_seed), wasOpen, detail, this);
    m_layout->addWidget(m_cast);
    // The characters' texts are listed whether the section is open or closed. The summary beside
    // its title is not listed, and the themes are kept apart in m_tags.
    m_texts << QStringLiteral("Cast") << castTexts;
    m_layout->addWidget(new Rule(0, this));
}

QStringList StoryHead::clampedLines(const QString& text, const QFont& font, int width, int lines)
{
    QStringList shown;
    if (text.isEmpty() || lines <= 0)
        return shown;
    // A label not laid out yet can have no width at all; the layout below still gets a positive
    // one.
    width = qMax(width, 1);
    // Broken where the label breaks it: at its line breaks, then between words.
    QString broken = text;
    // QTextLayout breaks at the line separator character, not at a newline. One character replaces
    // one, so positions stay the same.
    broken.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    // Lines past the limit are laid out as well, since their number tells whether the text is cut.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    for (int i = 0; i < spans.size() && i < lines; ++i) {
        const auto [start, length] = spans[i];
        const QString line = broken.mid(start, length).remove(QChar::LineSeparator).trimmed();
        // With a limit of 3 and five lines laid out, the first two pass as they are and the third
        // goes on to be cut; with exactly three, all pass unchanged.
        if (i < lines - 1 || spans.size() <= lines) {
            shown << line;
            continue;
        }
        // The last line shown, with more to come: the rest of the text cut
        // where the width ends, or, where the rest would fit (it went on
        // after a line break), this line with the ellipsis after it.
        const QString rest = broken.mid(start).replace(QChar::LineSeparator, u' ').simplified();
        QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
        // elidedText() returns a text that fits unchanged. For "a", "b", "c" and "d" on lines of
        // their own and a limit of 3, the rest is "c d", which fits a wide label, so the last line
        // becomes "c…".
        if (!cut.endsWith(ellipsis)) {
            const int room = width - metrics.horizontalAdvance(ellipsis);
            cut = metrics.horizontalAdvance(line) <= room ? line + ellipsis : metrics.elidedText(line, Qt::ElideRight, room);
        }
        shown << cut;
    }
    return shown;
}

QStringList StoryHead::premiseLines() const
{
    // The lookup helper takes a non-const widget; nothing is changed through it.
    const ClampedLabel* premise = premiseLabel(const_cast<StoryHead*>(this));
    return premise ? premise->shownLines() : QStringList();
}
