#include "storysettings/storysettingsview.h"

#include "clockpause.h"
#include "developertools.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "motionpreference.h"
#include "scrollpane.h"
#include "sheets/sheetframe.h"
#include "storysettings/storysettingssections.h"
#include "storystore.h"
#include "theme.h"
#include "sheetbar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

const int toastMs = 2000;
const int fadeMs = 200;

// The toast's capsule: page-coloured text on prose.
class ToastLabel final : public QLabel {
public:
    explicit ToastLabel(QWidget* parent) : QLabel(QStringLiteral("Developer tools on"), parent)
    {
        setObjectName(QStringLiteral("developer.toast"));
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(Fonts::tracked(Fonts::ui(11.5, Fonts::Weight::semibold), 0.6));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(16, 9, 16, 9);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink::prose.resolve());
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(font());
        p.setPen(Ink::page.resolve());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

StorySettingsView::StorySettingsView(StoryStore& store, DeveloperTools* developer,
                                     Domain::Story story, QWidget* parent)
    : Sheet({.identifier = QStringLiteral("sheet.settings"),
             .title = QStringLiteral("Story settings")},
            parent),
      m_store(store), m_developer(developer)
{
    auto* page = new QVBoxLayout(body());
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new SheetBar({.title = QStringLiteral("Story settings"), .leading = QStringLiteral("Done")}, this);
    m_done = bar->leadingButton();
    m_done->setObjectName(QStringLiteral("sheet.settings.done"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    page->addWidget(bar);

    auto* content = new QWidget;
    auto* margins = new QVBoxLayout(content);
    margins->setContentsMargins(18, 18, 18, 18);
    m_sections = new StorySettingsSections(store, developer, std::move(story), content);
    margins->addWidget(m_sections);
    m_pane = new ScrollPane(content, m_store.clock(), this);
    // Rows going on below fade into the sheet at its lower edge, never cut there.
    m_pane->setLowerFade(Ink::surface);
    // Not a stop of its own: Tab goes to the settings, and the keys that
    // scroll reach it from them.
    m_pane->setFocusPolicy(Qt::NoFocus);
    page->addWidget(m_pane, 1);

    m_toast = new ToastLabel(this);
    m_toast->hide();
    if (m_developer)
        connect(m_developer, &DeveloperTools::showsToastChanged, this, &StorySettingsView::followToast);
    applySheetFrame(this, sheetFrame(QSize(520, 560), QSize(380, 320), std::nullopt));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    followToast();
}

StorySettingsView::~StorySettingsView()
{
    endToast();
}

void StorySettingsView::setStory(Domain::Story story)
{
    m_sections->setStory(std::move(story));
}

void StorySettingsView::done(int result)
{
    endToast();
    QDialog::done(result);
}

void StorySettingsView::endToast()
{
    // Closing ends the toast's wait; the flag goes down all the same.
    m_toastCancel.cancel();
    if (m_developer && m_developer->showsToast())
        m_developer->setShowsToast(false);
}

void StorySettingsView::followToast()
{
    const bool shows = m_developer && m_developer->showsToast();
    if (!shows) {
        if (m_fade)
            m_fade->stop();
        m_toast->setGraphicsEffect(nullptr);
        m_toast->hide();
        m_toastCancel.cancel();
        m_toastTiming = false;
        return;
    }
    m_toast->show();
    m_toast->raise();
    placeToast();
    if (!m_toastTiming) {
        m_toastTiming = true;
        m_toastCancel = CancelToken();
        toastTimer(QPointer<StorySettingsView>(this), m_toastCancel);
    }
}

QCoro::Task<> StorySettingsView::toastTimer(QPointer<StorySettingsView> self, CancelToken cancel)
{
    QPointer<DeveloperTools> developer = self->m_developer;
    const bool whole = co_await pauseFor(self->m_store.clock(), toastMs, cancel);
    if (!whole || !self || MotionPreference::reduceMotion()) {
        if (developer)
            developer->setShowsToast(false);
        co_return;
    }
    auto* effect = new QGraphicsOpacityEffect(self->m_toast);
    self->m_toast->setGraphicsEffect(effect);
    self->m_fade = new QPropertyAnimation(effect, "opacity", self);
    self->m_fade->setDuration(fadeMs);
    self->m_fade->setStartValue(1.0);
    self->m_fade->setEndValue(0.0);
    self->m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(self->m_fade, &QPropertyAnimation::finished, self, [developer] {
        if (developer)
            developer->setShowsToast(false);
    });
    self->m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void StorySettingsView::placeToast()
{
    m_toast->adjustSize();
    const QSize size = m_toast->sizeHint();
    m_toast->setGeometry((width() - size.width()) / 2, height() - 18 - size.height(), size.width(), size.height());
}

void StorySettingsView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeToast();
}

void StorySettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Ink::surface.resolve());
}
