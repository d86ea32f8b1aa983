/*
 * Draws the choice of an image runner and of its workflow: one ProviderRow per runner, above an
 * area of workflow chips. The static functions of ProviderRow turn a runner and its optional
 * status into name, spoken text, pill, reason and enabled state, and its constructor applies them
 * once. ImageRunnerPicker does not edit rows or chips in place: its constructor and setValues both
 * end in rebuild, which retires the old ones and makes new ones from m_args. A click calls the
 * owner's callback and leaves m_args alone, so a new choice arrives through setValues.
 */
#include "imagerunnerpicker.h"
#include "choicegroup.h"

#include "bipolarslider.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "retire.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"
#include "wraprow.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Domain::ImageProvider;
using Status = std::optional<HostAPI::ImageProviderStatus>;

namespace {

// The radio mark in front of a runner's name: a chip's, as every choice of
// one in a list wears.
class RadioMark : public QWidget {
public:
    RadioMark(bool on, QWidget* parent)
        : QWidget(parent), m_on(on)
    {
        setFixedSize(18, 18);
        // Mouse events pass through to the row, so a press on the mark counts as a press on the
        // button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Dividing by 2.0 keeps the mark centred when the difference is odd: a mark of 15 in the
        // 18 wide widget would sit at 1.5, not at 1.
        const int size = SelectChip::markSize;
        SelectChip::paintMark(p, this, QRectF((width() - size) / 2.0, (height() - size) / 2.0, size, size),
                              SelectChip::Mark::radio, m_on);
    }

private:
    // Set once: when the choice changes, rebuild makes a new row with a new mark.
    bool m_on;
};

} // namespace

// The host's name for the runner wins if it gives one. spoken() does not follow it and uses the
// built-in name in each case.
QString ProviderRow::displayName(ImageProvider provider, const Status& status)
{
    if (status && !status->name.isEmpty())
        return status->name;
    return Domain::builtInName(provider);
}

// A runner that is unavailable for the reason "no key" is spoken as its built-in name followed by
// ", unavailable, no key". Auto is spoken by name alone, whatever its status.
QString ProviderRow::spoken(ImageProvider provider, const Status& status)
{
    QStringList parts{Domain::builtInName(provider)};
    if (provider != ImageProvider::auto_) {
        if (!status) {
            parts.append(QStringLiteral("availability unknown"));
        } else if (!status->available) {
            parts.append(QStringLiteral("unavailable"));
            if (!status->reason.isEmpty())
                parts.append(status->reason);
        }
    }
    return parts.join(QStringLiteral(", "));
}

// An unknown status leaves the row enabled; only a status that says unavailable disables it. Auto
// is disabled by busy alone.
bool ProviderRow::isDisabled(ImageProvider provider, const Status& status, bool isBusy)
{
    return isBusy || (provider != ImageProvider::auto_ && status && !status->available);
}

std::optional<ProviderRow::PillLook> ProviderRow::pill(ImageProvider provider, const Status& status)
{
    // Auto is sorted out first, or it would be marked "unknown" whenever the host reports no
    // status for it.
    if (provider == ImageProvider::auto_)
        return std::nullopt;
    if (!status)
        return PillLook{QStringLiteral("unknown"), false};
    if (!status->available)
        return PillLook{QStringLiteral("unavailable"), true};
    return std::nullopt;
}

std::optional<QString> ProviderRow::reason(ImageProvider provider, const Status& status)
{
    // The order of the tests matters: the status is known to be present before its fields are
    // read.
    if (provider == ImageProvider::auto_ || !status || status->available || status->reason.isEmpty())
        return std::nullopt;
    return status->reason;
}

ProviderRow::ProviderRow(Args args, QWidget* parent)
    : QAbstractButton(parent), m_args(std::move(args))
{
    setObjectName(QStringLiteral("images.provider.") + wire::rawValue(m_args.provider));
    setCheckable(true);
    // The checked state mirrors isOn. A click does not flip it, because nextCheckState is
    // overridden to do nothing, but clicked is still emitted, also for the row already chosen.
    setChecked(m_args.isOn);
    setAccessibleName(spoken(m_args.provider, m_args.status));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // the edge firms under the pointer
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(Spacing::item);
    row->addWidget(new RadioMark(m_args.isOn, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::hair);
    m_name = new InkLabel(
        displayName(m_args.provider, m_args.status),
        Fonts::ui(TypeScale::body, m_args.isOn ? Fonts::Weight::semibold : Fonts::Weight::regular),
        m_args.isOn ? Theme::paletteFor(this).lit : Ink::prose, this);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_name);
    if (const auto why = reason(m_args.provider, m_args.status)) {
        m_reason = wrapped(new InkLabel(*why, Fonts::ui(TypeScale::caption), Tint::danger, this));
        m_reason->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Room for two lines and 2 pixels more: with a line spacing of 14 that is 30. A longer
        // reason gets no further height.
        m_reason->setMaximumHeight(QFontMetrics(m_reason->font()).lineSpacing() * 2 + 2);
        texts->addWidget(m_reason);
    }
    row->addLayout(texts, 1);
    row->addSpacing(Spacing::tight);
    if (const auto look = pill(m_args.provider, m_args.status)) {
        m_pill = new StatusPill(look->text, look->blood ? Tint::danger : Ink::muted, false, this);
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    // A disabled button emits no clicked, so a row that is busy or unavailable reports nothing to
    // the picker.
    setEnabled(!isDisabled(m_args.provider, m_args.status, m_args.isBusy));
}

QString ProviderRow::shownName() const
{
    return m_name->text();
}

void ProviderRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The opacity holds for what this painter draws, the ground and the edge; the labels, the mark
    // and the pill are child widgets that paint themselves.
    if (!isEnabled())
        p.setOpacity(0.55);
    // The chip's ground and edge, as every choice of one in a list wears.
    SelectChip::paintGround(p, this, QRectF(rect()), m_args.isOn, underMouse() && isEnabled());
}

ImageRunnerPicker::ImageRunnerPicker(Args args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::group);
    auto* runnerSection = new QWidget(this);
    m_rows = new QVBoxLayout(runnerSection);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Spacing::item);
    // The section labels are made once and stay at the top of their columns; rebuild only adds
    // below them.
    m_rows->addWidget(new SectionLabel(QStringLiteral("Runner"), Ink::muted, runnerSection));
    column->addWidget(runnerSection);
    m_workflowSection = new QWidget(this);
    m_workflowColumn = new QVBoxLayout(m_workflowSection);
    m_workflowColumn->setContentsMargins(0, 0, 0, 0);
    m_workflowColumn->setSpacing(Spacing::item);
    m_workflowColumn->addWidget(new SectionLabel(QStringLiteral("Workflow"), Ink::muted, m_workflowSection));
    column->addWidget(m_workflowSection);
    rebuild();
}

// Does not compare with the old values: each call replaces the rows and chips, so pointers taken
// earlier from row() or workflowChips() no longer name what is shown.
void ImageRunnerPicker::setValues(HostAPI::ImageCapabilitiesResponse capabilities, ImageProvider provider,
                                  QString workflow, bool isBusy)
{
    m_args.capabilities = std::move(capabilities);
    m_args.provider = provider;
    m_args.workflow = std::move(workflow);
    m_args.isBusy = isBusy;
    rebuild();
}

// Finds the row by the object name its constructor set, so the prefix here and there must stay the
// same. Null if no row matches.
ProviderRow* ImageRunnerPicker::row(ImageProvider provider) const
{
    for (ProviderRow* row : m_providerRows) {
        if (row->objectName() == QStringLiteral("images.provider.") + wire::rawValue(provider))
            return row;
    }
    return nullptr;
}

void ImageRunnerPicker::rebuild()
{
    // A row or chip may go in answer to its own click: retired, not deleted.
    for (ProviderRow* row : m_providerRows)
        retire(row);
    m_providerRows.clear();
    for (const ImageProvider provider : runners) {
        auto* row = new ProviderRow({.provider = provider,
                                     .status = m_args.capabilities.statusFor(provider),
                                     .isOn = provider == m_args.provider,
                                     .isBusy = m_args.isBusy},
                                    m_rows->parentWidget());
        connect(row, &QAbstractButton::clicked, this, [this, provider] {
            if (m_args.onProvider)
                m_args.onProvider(provider);
        });
        m_rows->addWidget(row);
        m_providerRows.append(row);
    }

    // The workflow chips are children of m_chipArea and go with it, so their list only needs
    // clearing. The line and the stray pill are made only in some cases and must be null
    // otherwise, as their accessors and the end of this method rely on it.
    retire(m_chipArea);
    retire(m_none);
    retire(m_stray);
    m_none = nullptr;
    m_stray = nullptr;
    m_workflowChips.clear();
    m_chipArea = new QWidget(m_workflowSection);
    auto* chips = new WrapRow(6, 6, m_chipArea);
    m_autoChip = new SelectChip({.title = QStringLiteral("Auto"), .on = m_args.workflow == QStringLiteral("auto")},
                                m_chipArea);
    m_autoChip->setAccessibleName(QStringLiteral("Workflow chosen by the host"));
    connect(m_autoChip, &QAbstractButton::clicked, this, [this] {
        if (m_args.onWorkflow)
            m_args.onWorkflow(QStringLiteral("auto"));
    });
    chips->addWidget(m_autoChip);
    auto* workflows = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, m_chipArea);
    workflows->add(m_autoChip);
    const QList<HostAPI::ImageWorkflowInfo> offered = m_args.capabilities.workflowsFor(m_args.provider);
    // Auto needs no entry in the host's list. Another workflow has to match an offered id: "b"
    // chosen while "a" and "c" are offered stays unknown, switches no chip on and appears below as
    // a pill of its own.
    bool known = m_args.workflow == QStringLiteral("auto");
    for (const HostAPI::ImageWorkflowInfo& info : offered) {
        known = known || info.id == m_args.workflow;
        auto* chip = new SelectChip({.title = info.name.isEmpty() ? info.id : info.name,
                                     .detail = info.kindSummary(),
                                     .on = info.id == m_args.workflow},
                                    m_chipArea);
        // The click comes after this method has returned and its list is gone, so the handler
        // holds its own copy of the id.
        const QString id = info.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            if (m_args.onWorkflow)
                m_args.onWorkflow(id);
        });
        chips->addWidget(chip);
        workflows->add(chip);
        m_workflowChips.append(chip);
    }
    m_workflowColumn->addWidget(m_chipArea);
    // The Auto chip is there even with no named workflow. This line and the stray pill can show
    // together, when nothing is offered and the chosen workflow is not auto.
    if (offered.isEmpty()) {
        m_none = new InkLabel(QStringLiteral("No named workflows published."), Fonts::ui(11.5), Ink::muted,
                              m_workflowSection);
        m_workflowColumn->addWidget(m_none);
    }
    if (!known) {
        m_stray = new StatusPill(m_args.workflow, Tint::danger, false, m_workflowSection);
        m_workflowColumn->addWidget(m_stray, 0, Qt::AlignLeft);
    }
    // Covers the chips as a group; the rows take busy in through isDisabled.
    m_workflowSection->setEnabled(!m_args.isBusy);
    // Rows added to a shown picker show at once, not on the next turn of the loop.
    for (ProviderRow* row : m_providerRows)
        row->show();
    m_chipArea->show();
    if (m_none)
        m_none->show();
    if (m_stray)
        m_stray->show();
}
