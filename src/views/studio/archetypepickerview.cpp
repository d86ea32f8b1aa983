#include "studio/archetypepickerview.h"

#include "disclosure.h"
#include "drafting/bundledlibrary.h"
#include "drafting/characterdraft.h"
#include "emberbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "motionpreference.h"
#include "scrollpane.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/archetyperow.h"
#include "symbols.h"
#include "theme.h"
#include "wraprow.h"
#include "sheetbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int sidePadding = 18;

QFont headingFont()
{
    return Fonts::tracked(Fonts::ui(10.5, Fonts::Weight::semibold), 1.5);
}

// A group's heading across the full width, on the sheet's surface so that rows
// pass beneath the pinned copy.
class GroupHeading final : public QWidget {
public:
    GroupHeading(const QString& title, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(sidePadding, 10, sidePadding, 6);
        row->addWidget(new SectionLabel(title, Ink::muted, this), 1);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::surface.resolve());
    }
};

// The copy of the heading held at the top of the pane. It draws the same text
// in the same place as a GroupHeading, but only for the eye: assistive
// technologies read the list's own headings.
class PinnedHeading final : public QWidget {
public:
    explicit PinnedHeading(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(10 + QFontMetrics(headingFont()).height() + 6);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title)
    {
        if (title == m_title)
            return;
        m_title = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = Theme::instance().isDark();
        p.fillRect(rect(), Ink::surface.resolve(dark));
        const QFont font = headingFont();
        const QFontMetrics fm(font);
        const QRect text(sidePadding, 10, width() - 2 * sidePadding, fm.height());
        p.setFont(font);
        p.setPen(Ink::muted.resolve(dark));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(m_title.toUpper(), Qt::ElideRight, text.width()));
    }

private:
    QString m_title;
};

// A chosen archetype as a capsule: its name and a small cross; the whole
// capsule removes it.
class ChosenChip final : public QAbstractButton {
public:
    ChosenChip(const QString& name, QWidget* parent) : QAbstractButton(parent)
    {
        setText(name);
        setAccessibleName(QObject::tr("Remove ") + name);
        setToolTip(Kit::plainToolTip(QObject::tr("Remove ") + name));
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::ui(TypeScale::note, Fonts::Weight::medium));
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override
    {
        return {12 + QFontMetrics(font()).horizontalAdvance(text()) + 6 + 9 + 11, 26};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AccentPalette accent = Theme::paletteFor(this);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = capsule.height() / 2;
        Kit::fillRounded(p, capsule, radius, accent.base.withOpacity(0.14).resolve());
        Kit::strokeRounded(p, capsule, radius,
                           accent.base.withOpacity(hasFocus() ? 0.9 : 0.4).resolve());
        p.setFont(font());
        p.setPen(accent.lit.resolve());
        const QRectF label(12, 0, width() - 12 - 6 - 9 - 11, height());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        Symbols::paint(&p, QRectF(width() - 11 - 9, (height() - 9) / 2.0, 9, 9), QStringLiteral("xmark"),
                       accent.base.resolve());
    }
};

} // namespace

ArchetypePickerView::ArchetypePickerView(const BundledLibrary& content, StoryDraft::Character character,
                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_content(content), m_character(std::move(character)), m_dismiss(std::move(dismiss))
{
    setWindowTitle(tr("Voice"));

    // The sheet's title and "Done": every choice is already in the character.
    auto* bar = new SheetBar({.title = tr("Voice"), .leading = tr("Done")}, this);
    m_done = bar->leadingButton();

    auto* header = new QVBoxLayout;
    header->setContentsMargins(sidePadding, 14, sidePadding, 12);
    header->setSpacing(Spacing::row);
    m_headline = new SectionLabel(QString(), Ink::muted, this);
    header->addWidget(m_headline);
    m_search = new SearchField(tr("Search voices"), tr("Name or tradition"), this);
    header->addWidget(m_search);
    m_chipBox = new QWidget(this);
    m_chipRow = new WrapRow(8, 8, m_chipBox);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_chipBox);

    m_scroll = new ScrollPane(nullptr, Clock::system(), this);
    m_pinned = new PinnedHeading(m_scroll->viewport());
    m_pinned->hide();
    m_scroll->viewport()->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addLayout(header);
    column->addWidget(new Rule(0, this));
    column->addWidget(m_scroll, 1);

    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    connect(m_search, &SearchField::textChanged, this, &ArchetypePickerView::rebuildList);
    connect(m_character.get(), &CharacterDraft::archetypeIDsChanged, this, &ArchetypePickerView::refreshChosen);
    connect(&m_content, &BundledLibrary::archetypesChanged, this, [this] {
        rebuildList();
        refreshChosen();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ArchetypePickerView::placePinned);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ArchetypePickerView::placePinned);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));

    rebuildList();
    refreshChosen();
}

QString ArchetypePickerView::headline() const
{
    qsizetype known = 0;
    for (const QString& id : m_character->archetypeIDs()) {
        if (m_content.archetype(id))
            ++known;
    }
    return QString::number(known) + tr(" of ") + QString::number(limit) + tr(" chosen");
}

ArchetypeRow* ArchetypePickerView::row(const QString& id) const
{
    for (ArchetypeRow* row : m_rows) {
        if (row->archetype().id == id)
            return row;
    }
    return nullptr;
}

QStringList ArchetypePickerView::groupTitles() const
{
    QStringList titles;
    for (const auto& heading : m_headings)
        titles.append(heading.second);
    return titles;
}

std::optional<QString> ArchetypePickerView::pinnedTitle() const
{
    if (m_pinned->isHidden())
        return std::nullopt;
    return static_cast<PinnedHeading*>(m_pinned)->title();
}

void ArchetypePickerView::rebuildList()
{
    const QList<ArchetypeGroup> groups = m_content.groups(m_search->text());
    const QList<QString>& ids = m_character->archetypeIDs();

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 18);
    list->setSpacing(0);
    m_rows.clear();
    m_headings.clear();
    m_empty = nullptr;
    for (const ArchetypeGroup& group : groups) {
        auto* heading = new GroupHeading(group.id, content);
        list->addWidget(heading);
        m_headings.append({heading, group.id});
        auto* section = new QWidget(content);
        auto* rows = new QVBoxLayout(section);
        rows->setContentsMargins(sidePadding, 0, sidePadding, 8);
        rows->setSpacing(0);
        for (const VoiceArchetype& entry : group.entries) {
            const QString id = entry.id;
            auto* row = new ArchetypeRow({.archetype = entry,
                                          .isOn = ids.contains(id),
                                          .isPreviewing = m_previewing == id,
                                          .onToggle = [this, id] { m_character->toggleArchetype(id, limit); },
                                          .onPreview = [this, id] { preview(id); }},
                                         section);
            rows->addWidget(row);
            m_rows.append(row);
        }
        list->addWidget(section);
    }
    if (groups.isEmpty()) {
        const bool emptyLibrary = m_content.archetypes().isEmpty();
        const QString trimmed = m_search->text().trimmed();
        m_empty = emptyLibrary ? new EmptyState({.title = tr("No voice library in this build."),
                                                 .detail = tr("Write the character yourself.")},
                                                content)
                               : new EmptyState({.title = tr("No voice matches “") + trimmed + tr("”."),
                                                 .detail = tr("Try a tradition — Gothic, Epic, Detective.")},
                                                content);
        auto* padding = new QVBoxLayout;
        padding->setContentsMargins(sidePadding, 18, sidePadding, 0);
        padding->addWidget(m_empty);
        list->addLayout(padding);
    }
    list->addStretch(1);

    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    content->installEventFilter(this);
    m_scroll->verticalScrollBar()->setValue(0);
    placePinned();
}

void ArchetypePickerView::refreshChosen()
{
    const QList<QString>& ids = m_character->archetypeIDs();
    m_headline->setText(headline());

    // A chip may be the sender of the change: the old ones go later.
    for (QAbstractButton* chip : std::as_const(m_chips)) {
        m_chipRow->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (const QString& id : ids) {
        const std::optional<VoiceArchetype> archetype = m_content.archetype(id);
        if (!archetype)
            continue;
        auto* chip = new ChosenChip(archetype->name, m_chipBox);
        connect(chip, &QAbstractButton::clicked, this, [this, id] { m_character->toggleArchetype(id, limit); });
        m_chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipBox->setVisible(!m_chips.isEmpty());

    for (ArchetypeRow* row : std::as_const(m_rows))
        row->setOn(ids.contains(row->archetype().id));
}

void ArchetypePickerView::preview(const QString& id)
{
    m_previewing = m_previewing == id ? std::nullopt : std::optional<QString>(id);
    const bool animated = !MotionPreference::reduceMotion();
    // Opening one closes the other in the same motion.
    for (ArchetypeRow* row : std::as_const(m_rows))
        row->setPreviewing(m_previewing == row->archetype().id, animated);
}

void ArchetypePickerView::placePinned()
{
    auto* pinned = static_cast<PinnedHeading*>(m_pinned);
    QWidget* content = m_scroll->widget();
    const int offset = m_scroll->verticalScrollBar()->value();
    // The group whose heading has reached the top of the pane, and the next.
    int current = -1;
    int nextTop = -1;
    for (int i = 0; i < m_headings.size(); ++i) {
        const int top = m_headings[i].first->mapTo(content, QPoint(0, 0)).y();
        if (top <= offset) {
            current = i;
        } else {
            nextTop = top;
            break;
        }
    }
    // At the top of the list its own first heading is in place.
    if (current < 0 || offset <= 0) {
        pinned->hide();
        return;
    }
    pinned->setTitle(m_headings[current].second);
    // The next heading pushes the pinned one up and out.
    int y = 0;
    if (nextTop >= 0)
        y = qMin(0, nextTop - offset - pinned->height());
    pinned->setGeometry(0, y, m_scroll->viewport()->width(), pinned->height());
    pinned->show();
    pinned->raise();
}

bool ArchetypePickerView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_scroll->viewport() || watched == m_scroll->widget())
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placePinned();
    return QWidget::eventFilter(watched, event);
}

void ArchetypePickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
