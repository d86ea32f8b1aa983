/*
 * Turns one image job into a row of widgets. The functions in JobRow derive words, colours and
 * visibility from a job without touching a widget, and ImageJobRow lays out the widgets and fills
 * them from those answers. The constructor builds the fixed parts and ends in setJob, which the
 * owner calls again for each later state of the job. Title, buttons, bar and error label are kept
 * and updated in place; the pill and the detail labels are made anew on each call, the prompt only
 * when its text changes.
 */
#include "imagejobrow.h"

#include "bipolarslider.h"
#include "disclosure.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "kit.h"
#include "spacing.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

using Domain::ImageJobStatus;

namespace JobRow {

// A job without a status looks the same as a queued one. Only running sets the working flag. The
// return after the switch covers a value that no case names.
StatusLook status(std::optional<ImageJobStatus> status)
{
    if (!status)
        return {QStringLiteral("queued"), Ink::muted, false};
    switch (*status) {
    case ImageJobStatus::queued: return {QStringLiteral("queued"), Ink::muted, false};
    case ImageJobStatus::running: return {QStringLiteral("running"), Tint::info, true};
    case ImageJobStatus::complete: return {QStringLiteral("done"), Tint::success, false};
    case ImageJobStatus::failed: return {QStringLiteral("failed"), Tint::danger, false};
    case ImageJobStatus::cancelled: return {QStringLiteral("cancelled"), Ink::muted, false};
    }
    return {QStringLiteral("queued"), Ink::muted, false};
}

QString title(const Domain::ImageJob& job)
{
    return job.shot.kind ? Domain::label(*job.shot.kind) : QStringLiteral("shot");
}

// A missing status counts as still in the works, in line with status(). setJob lets this answer
// win over showsRetry, so the two buttons are not shown together.
bool showsCancel(const Domain::ImageJob& job)
{
    return !job.status || *job.status == ImageJobStatus::queued || *job.status == ImageJobStatus::running;
}

bool showsRetry(const Domain::ImageJob& job)
{
    return job.canRetry();
}

// Both conditions must hold: a running job at 0 shows no bar, at 1 it does. An empty optional
// compares unequal to a value, so a job without a status needs no check of its own.
bool showsProgress(const Domain::ImageJob& job)
{
    return job.status == ImageJobStatus::running && job.progress > 0;
}

// The first attempt goes unmentioned: attempt 1 adds nothing, attempt 2 adds "attempt 2". With no
// provider, no workflow and a first attempt the list is empty, and the detail line holds nothing
// but its stretch.
QStringList detailParts(const Domain::ImageJob& job)
{
    QStringList parts;
    if (job.provider)
        parts.append(Domain::builtInName(*job.provider));
    if (!job.workflow.isEmpty())
        parts.append(job.workflow);
    if (job.attempt >= 2)
        parts.append(QStringLiteral("attempt ") + QString::number(job.attempt));
    return parts;
}

QString errorWords(Domain::ImageErrorCategory category)
{
    using enum Domain::ImageErrorCategory;
    switch (category) {
    case auth: return QStringLiteral("auth");
    case rateLimit: return QStringLiteral("rate limit");
    case provider: return QStringLiteral("provider");
    case timeout: return QStringLiteral("timeout");
    case malformed: return QStringLiteral("malformed");
    case cancelled: return QStringLiteral("cancelled");
    case unavailable: return QStringLiteral("unavailable");
    case storage: return QStringLiteral("storage");
    }
    return {};
}

// The category timeout with the detail "no answer" gives "timeout: no answer", and without a
// detail just "timeout". A detail without a category is not shown.
std::optional<QString> errorLine(const Domain::ImageJob& job)
{
    if (!job.errorCategory)
        return std::nullopt;
    QString line = errorWords(*job.errorCategory);
    if (!job.errorDetail.isEmpty())
        line += QStringLiteral(": ") + job.errorDetail;
    return line;
}

} // namespace JobRow

ImageJobRow::ImageJobRow(const Domain::ImageJob& job, std::function<void()> onCancel, std::function<void()> onRetry,
                         QWidget* parent)
    : QWidget(parent), m_onCancel(std::move(onCancel)), m_onRetry(std::move(onRetry))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(Spacing::snug);

    auto* titleBox = new QWidget(this);
    titleBox->setMinimumHeight(32);
    m_titleLine = new QHBoxLayout(titleBox);
    m_titleLine->setContentsMargins(0, 0, 0, 0);
    m_titleLine->setSpacing(Spacing::item);
    m_title = new InkLabel(QString(), Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose,
                           titleBox);
    m_titleLine->addWidget(m_title);
    m_titleLine->addSpacing(0); // the pill's place (index 1 after the title)
    m_titleLine->addStretch(1);
    m_cancel = new GlyphButton(QStringLiteral("xmark.circle"), QStringLiteral("Cancel this shot"), std::nullopt,
                               Tint::danger, titleBox);
    m_retry = new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Retry this shot"), std::nullopt,
                              Ink::proseDim, titleBox);
    // Both callbacks may be left empty. Calling an empty std::function throws, hence the check
    // before each call.
    connect(m_cancel, &GlyphButton::triggered, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_retry, &GlyphButton::triggered, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    m_titleLine->addWidget(m_cancel);
    m_titleLine->addWidget(m_retry);
    column->addWidget(titleBox);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    column->addWidget(m_progress);

    m_detail = new QWidget(this);
    m_detail->setFixedHeight(14);
    m_detailLine = new QHBoxLayout(m_detail);
    m_detailLine->setContentsMargins(0, 0, 0, 0);
    m_detailLine->setSpacing(Spacing::item);
    column->addWidget(m_detail);

    m_error = wrapped(new InkLabel(QString(), Fonts::ui(11.5), Tint::danger, this));
    column->addWidget(m_error);

    // Has to come last: setJob inserts the pill, the detail labels and the prompt into the layouts
    // made above.
    setJob(job);
}

void ImageJobRow::setJob(const Domain::ImageJob& job)
{
    m_job = job;
    setObjectName(QStringLiteral("images.job.") + job.id);
    m_title->setText(JobRow::title(job));

    const JobRow::StatusLook look = JobRow::status(job.status);
    // The pill gets its word, tint and working flag on construction, so a new state means a new
    // pill. The old one leaves the layout first, and the new one takes index 1, right behind the
    // title.
    if (m_pill) {
        m_titleLine->removeWidget(m_pill);
        delete m_pill;
    }
    m_pill = new StatusPill(look.word, look.tint, look.working, m_title->parentWidget());
    m_titleLine->insertWidget(1, m_pill);
    // A layout shows a widget added to a visible parent only on a later turn of the event loop;
    // this shows it at once.
    m_pill->show();

    m_cancel->setVisible(JobRow::showsCancel(job));
    m_retry->setVisible(!JobRow::showsCancel(job) && JobRow::showsRetry(job));

    m_progress->setVisible(JobRow::showsProgress(job));
    // QProgressBar ignores a value outside its range, so an unclamped 130 would leave the old
    // value standing; clamped it shows 100. Clamping before the cast also keeps a huge qint64 from
    // being cut down to a wrong int.
    m_progress->setValue(int(qBound(qint64(0), job.progress, qint64(100))));
    m_progress->setAccessibleDescription(QString::number(job.progress) + QStringLiteral(" percent"));

    // takeAt gives up the layout item but does not delete its widget, so both are deleted here.
    // The stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_detailLine->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& part : JobRow::detailParts(job)) {
        auto* text = new InkLabel(part, Fonts::mono(10.5), Ink::muted, m_detail);
        m_detailLine->addWidget(text);
        text->show();
    }
    m_detailLine->addStretch(1);

    const std::optional<QString> error = JobRow::errorLine(job);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    const QString promptText = job.shot.prompt;
    // An unchanged prompt keeps its Disclosure, and with it the open state. For a changed text the
    // state is read before the old widget is deleted and handed to the new one. An empty prompt
    // leaves no Disclosure at all.
    if (promptText != m_promptText || (!m_prompt && !promptText.isEmpty())) {
        const bool wasOpen = m_prompt && m_prompt->isOpen();
        delete m_prompt;
        m_prompt = nullptr;
        m_promptText = promptText;
        if (!promptText.isEmpty()) {
            auto* body =
                wrapped(new InkLabel(promptText, Fonts::mono(TypeScale::caption), Ink::proseDim));
            body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            m_prompt = new Disclosure(QStringLiteral("Prompt"), std::nullopt, wasOpen, body, this);
            static_cast<QVBoxLayout*>(layout())->addWidget(m_prompt);
            m_prompt->show();
        }
    }
    update();
}

// Reads the labels back from the layout in the order shown; the stretch at the end has no widget
// and is skipped by the cast.
QStringList ImageJobRow::detailTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_detailLine->count(); ++i) {
        if (auto* label = qobject_cast<InkLabel*>(m_detailLine->itemAt(i)->widget()))
            texts.append(label->text());
    }
    return texts;
}

QString ImageJobRow::titleText() const
{
    return m_title->text();
}

void ImageJobRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Kit::fillRounded(p, QRectF(rect()), 8, Ink::raised.resolve(Theme::instance().isDark()));
}
