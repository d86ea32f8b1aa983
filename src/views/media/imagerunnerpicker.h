#pragma once

// The image runner a story's pictures are made with, and the named workflow
// for it: one row per runner, with what the host last said of its
// availability, then a chip per workflow the host publishes for that runner.
// Stateless: it draws what it is given and reports each click, also a click on
// what is already chosen; its owner decides what to send.

#include "imagecontracts.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class InkLabel;
class QVBoxLayout;
class SelectChip;
class StatusPill;

class ProviderRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Args {
        Domain::ImageProvider provider = Domain::ImageProvider::auto_;
        std::optional<HostAPI::ImageProviderStatus> status = {};
        bool isOn = false;
        bool isBusy = false;
    };
    explicit ProviderRow(Args args, QWidget* parent = nullptr);

    static QString displayName(Domain::ImageProvider provider, const std::optional<HostAPI::ImageProviderStatus>& status);
    static QString spoken(Domain::ImageProvider provider, const std::optional<HostAPI::ImageProviderStatus>& status);
    static bool isDisabled(Domain::ImageProvider provider, const std::optional<HostAPI::ImageProviderStatus>& status,
                           bool isBusy);
    struct PillLook {
        QString text;
        bool blood = false;
    };
    // The pill of a row; none for auto and for an available runner.
    static std::optional<PillLook> pill(Domain::ImageProvider provider,
                                        const std::optional<HostAPI::ImageProviderStatus>& status);
    // The reason line; none unless the runner is unavailable for a stated reason.
    static std::optional<QString> reason(Domain::ImageProvider provider,
                                         const std::optional<HostAPI::ImageProviderStatus>& status);

    bool isOn() const { return m_args.isOn; }
    StatusPill* statusPill() const { return m_pill; }
    InkLabel* reasonLabel() const { return m_reason; }
    QString shownName() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    Args m_args;
    InkLabel* m_name;
    InkLabel* m_reason = nullptr;
    StatusPill* m_pill = nullptr;
};

class ImageRunnerPicker : public QWidget {
    Q_OBJECT
public:
    struct Args {
        HostAPI::ImageCapabilitiesResponse capabilities = {};
        Domain::ImageProvider provider = Domain::ImageProvider::auto_;
        QString workflow = QStringLiteral("auto");
        bool isBusy = false;
        std::function<void(Domain::ImageProvider)> onProvider = {};
        std::function<void(QString)> onWorkflow = {};
    };
    explicit ImageRunnerPicker(Args args, QWidget* parent = nullptr);
    // Redraws for new values; the callbacks stay.
    void setValues(HostAPI::ImageCapabilitiesResponse capabilities, Domain::ImageProvider provider, QString workflow,
                   bool isBusy);

    static constexpr Domain::ImageProvider runners[] = {
        Domain::ImageProvider::auto_,       Domain::ImageProvider::comfy,      Domain::ImageProvider::codex,
        Domain::ImageProvider::grokImagine, Domain::ImageProvider::openRouter, Domain::ImageProvider::openAI};

    ProviderRow* row(Domain::ImageProvider provider) const;
    SelectChip* autoChip() const { return m_autoChip; }
    // The workflow chips after Auto, in order.
    const QList<SelectChip*>& workflowChips() const { return m_workflowChips; }
    InkLabel* noWorkflowsLine() const { return m_none; }
    StatusPill* strayWorkflowPill() const { return m_stray; }
    QWidget* workflowSection() const { return m_workflowSection; }

private:
    void rebuild();

    Args m_args;
    QVBoxLayout* m_rows;
    QWidget* m_workflowSection;
    QVBoxLayout* m_workflowColumn;
    QWidget* m_chipArea = nullptr;
    QList<ProviderRow*> m_providerRows;
    SelectChip* m_autoChip = nullptr;
    QList<SelectChip*> m_workflowChips;
    InkLabel* m_none = nullptr;
    StatusPill* m_stray = nullptr;
};
