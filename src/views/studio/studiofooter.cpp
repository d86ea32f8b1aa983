/*
 * Lays out the studio's bottom bar and keeps it in step with the draft and the store. Signals from
 * both lead to one refresh, which works everything out anew: a missing answer shows the message
 * and holds Begin off, otherwise the last generation's model name may take the message's place.
 * Clicks and Escape leave as signals, so the bar itself changes neither draft nor store. The full
 * message is kept apart from the button's text, since the button may show a cut version that is
 * rebuilt at each resize.
 */
#include "studio/studiofooter.h"

#include "common/plainbutton.h"
#include "drafting/storydraft.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

StudioFooter::StudioFooter(StoryStore& store, StoryDraft& draft, QWidget* parent)
    : QWidget(parent), m_store(store), m_draft(draft)
{
    setObjectName(QStringLiteral("create.footer"));
    setFixedHeight(64);
    m_cancel = EmberButton::quiet(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("create.cancel"));
    m_message = plainButton(QString(), Ink::muted, Fonts::ui(11.5), this);
    m_message->setObjectName(QStringLiteral("create.remaining"));
    m_message->setAccessibleDescription(tr("Moves to the unanswered choice"));
    // Ignored lets the layout give the message any width, whatever its text would ask for; the
    // text is then cut to fit.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->installEventFilter(this);
    m_model = new InkLabel(QString(), Fonts::mono(TypeScale::caption), Ink::muted, this);
    m_model->setObjectName(QStringLiteral("create.model"));
    m_model->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_begin = EmberButton::primary(tr("Begin"), this);
    m_begin->setObjectName(QStringLiteral("create.begin"));
    // Wide enough for its busy label too, so it keeps its place while creating.
    m_begin->setText(tr("Beginning…"));
    // The hint must be read while the busy label is set; a hint of 70 gives 84, one of 110 gives
    // 110.
    m_begin->setMinimumWidth(qMax(84, m_begin->sizeHint().width()));
    m_begin->setText(tr("Begin"));
    m_begin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The message slot takes the room between the buttons whatever it shows,
    // nothing included, so neither button moves when the message changes.
    m_slot = new QWidget(this);
    m_slot->setObjectName(QStringLiteral("create.footer.slot"));
    m_slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->setParent(m_slot);
    m_model->setParent(m_slot);
    auto* slot = new QHBoxLayout(m_slot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    // Equal stretch is enough: refresh never shows both, and a hidden widget takes no room in the
    // layout, so the one shown gets the whole slot.
    slot->addWidget(m_message, 1);
    slot->addWidget(m_model, 1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(Spacing::group);
    row->addWidget(m_cancel);
    row->addWidget(m_slot, 1);
    row->addWidget(m_begin);

    // Escape cancels, as the button does.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &StudioFooter::cancelRequested);
    connect(m_cancel, &QAbstractButton::clicked, this, &StudioFooter::cancelRequested);
    connect(m_message, &QAbstractButton::clicked, this, &StudioFooter::focusRequested);
    connect(m_begin, &QAbstractButton::clicked, this, [this] {
        // A second click before the store marks the creation finds Begin off.
        if (m_begin->isEnabled())
            emit beginRequested();
    });

    connect(&m_draft, &StoryDraft::premiseChanged, this, &StudioFooter::refresh);
    connect(&m_draft, &StoryDraft::perspectiveChanged, this, &StudioFooter::refresh);
    connect(&m_draft, &StoryDraft::lastGenerationChanged, this, &StudioFooter::refresh);
    // The protagonist can be replaced by another object, so the pronoun watch is made again for
    // the new one. UniqueConnection keeps one who comes back from being connected twice.
    connect(&m_draft, &StoryDraft::protagonistChanged, this, [this] {
        connect(m_draft.protagonist().get(), &CharacterDraft::pronounsChanged, this, &StudioFooter::refresh,
                Qt::UniqueConnection);
        refresh();
    });
    connect(m_draft.protagonist().get(), &CharacterDraft::pronounsChanged, this, &StudioFooter::refresh,
            Qt::UniqueConnection);
    connect(&m_store, &StoryStore::busyChanged, this, &StudioFooter::refresh);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

void StudioFooter::refresh()
{
    const std::optional<QString> remaining = m_draft.remaining();
    const auto& generation = m_draft.lastGeneration();
    // Visibility is set before the text is fitted, because fitMessage measures the button only
    // when it is visible.
    m_message->setVisible(remaining.has_value());
    if (remaining) {
        m_messageText = *remaining;
        // The accessible name keeps the full sentence, since the visible text may be cut.
        m_message->setAccessibleName(*remaining);
        fitMessage();
    }
    const bool showsModel = !remaining && generation && !generation->model.isEmpty();
    m_model->setVisible(showsModel);
    if (showsModel)
        m_model->setText(generation->model);

    const bool creating = m_store.isBusy(StoryStore::Busy::creating);
    m_begin->setText(creating ? tr("Beginning…") : tr("Begin"));
    m_begin->setEnabled(!remaining && !creating);
}

void StudioFooter::fitMessage()
{
    // Before the footer is laid out the button has no width of its own yet.
    const int room = m_message->isVisible() ? m_message->width() - 8 : QWIDGETSIZE_MAX;
    if (m_messageText.isEmpty())
        return;
    // The cut starts from the full message, not from the text shown, so a wider bar brings the
    // lost words back. A width of 120 leaves 112 for the text.
    m_message->setText(QFontMetrics(m_message->font()).elidedText(m_messageText, Qt::ElideRight, room));
}

bool StudioFooter::eventFilter(QObject* watched, QEvent* event)
{
    // The message gives way first when space is short: cut it to its new width.
    if (watched == m_message && event->type() == QEvent::Resize)
        fitMessage();
    // The event is passed on, so the button still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void StudioFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
