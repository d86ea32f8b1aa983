#pragma once

// One image job of the open story: its kind, its status, how far it got, the
// runner and workflow it ran on, why it failed, and its prompt; with a button
// that cancels a job still in the works or retries one that failed or was
// cancelled. The row only reports the clicks; its owner decides what they send.

#include "ink.h"
#include "sceneimage.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class Disclosure;
class GlyphButton;
class InkLabel;
class QHBoxLayout;
class QProgressBar;
class StatusPill;

namespace JobRow {

struct StatusLook {
    QString word;
    AdaptiveColor tint;
    bool working = false;
};
StatusLook status(std::optional<Domain::ImageJobStatus> status);
// The kind's label, or "shot" without a kind.
QString title(const Domain::ImageJob& job);
bool showsCancel(const Domain::ImageJob& job);
bool showsRetry(const Domain::ImageJob& job);
bool showsProgress(const Domain::ImageJob& job);
// Runner's built-in name, workflow, "attempt n": those that apply, in order.
QStringList detailParts(const Domain::ImageJob& job);
QString errorWords(Domain::ImageErrorCategory category);
// The error line; none without a category.
std::optional<QString> errorLine(const Domain::ImageJob& job);

} // namespace JobRow

class ImageJobRow : public QWidget {
    Q_OBJECT
public:
    ImageJobRow(const Domain::ImageJob& job, std::function<void()> onCancel, std::function<void()> onRetry,
                QWidget* parent = nullptr);
    // Redraws from the job as the store now holds it; the prompt keeps its open state.
    void setJob(const Domain::ImageJob& job);
    const Domain::ImageJob& job() const { return m_job; }

    StatusPill* pill() const { return m_pill; }
    GlyphButton* cancelButton() const { return m_cancel; }
    GlyphButton* retryButton() const { return m_retry; }
    QProgressBar* progressBar() const { return m_progress; }
    QStringList detailTexts() const;
    InkLabel* errorLabel() const { return m_error; }
    Disclosure* prompt() const { return m_prompt; }
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Domain::ImageJob m_job;
    std::function<void()> m_onCancel;
    std::function<void()> m_onRetry;
    InkLabel* m_title;
    QHBoxLayout* m_titleLine;
    StatusPill* m_pill = nullptr;
    GlyphButton* m_cancel;
    GlyphButton* m_retry;
    QProgressBar* m_progress;
    QWidget* m_detail;
    QHBoxLayout* m_detailLine;
    InkLabel* m_error;
    Disclosure* m_prompt = nullptr;
    QString m_promptText;
};
