/*
 * Shows the approval state of one kind of picture and rebuilds as little as it can when its inputs
 * change. Both the constructor and setArgs end in refresh, which compares the new inputs with the
 * previous ones to decide which child widgets to keep, replace or delete. Candidate thumbnails are
 * filled and dropped by the disclosure's open signal, and refresh touches them only when the list
 * of ids changes. Presses go out through the callbacks in m_args and alter nothing here.
 */
#include "approvalrow.h"

#include "bipolarslider.h"
#include "disclosure.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "kit.h"
#include "picturethumb.h"
#include "retire.h"
#include "spacing.h"
#include "theme.h"
#include "wraprow.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

ApprovalRow::ApprovalRow(StoryStore& store, Args args, QWidget* parent)
    : QWidget(parent), m_store(store), m_args(std::move(args))
{
    setObjectName(QStringLiteral("bible.") + wire::rawValue(m_args.kind));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(Spacing::item);
    const QString label = Domain::label(m_args.kind);

    auto* header = new QWidget(this);
    header->setMinimumHeight(32);
    m_header = new QHBoxLayout(header);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(Spacing::item);
    m_header->addWidget(
        new InkLabel(label, Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose, header));
    m_header->addSpacing(0); // the approval pill's place (index 1)
    m_queuedNothing = new StatusPill(QStringLiteral("queued nothing"), Ink::muted, false, header);
    m_header->addWidget(m_queuedNothing);
    m_header->addStretch(1);
    m_withdraw = new GlyphButton(QStringLiteral("xmark.circle"), QStringLiteral("Withdraw the approved ") + label,
                                 std::nullopt, Tint::danger, header);
    m_reroll = new GlyphButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Reroll the ") + label,
                               std::nullopt, Ink::proseDim, header);
    // The callback is looked up in m_args at the press, so one replaced through setArgs takes
    // effect without connecting again.
    connect(m_withdraw, &GlyphButton::triggered, this, [this] {
        if (m_args.onClear)
            m_args.onClear();
    });
    connect(m_reroll, &GlyphButton::triggered, this, [this] {
        if (m_args.onReroll)
            m_args.onReroll();
    });
    m_header->addWidget(m_withdraw);
    m_header->addWidget(m_reroll);
    m_column->addWidget(header);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // On the first pass both sides of the comparison are the same object, so the flag is what
    // forces the pill to be made.
    refresh(m_args, true);
}

void ApprovalRow::setArgs(Args args)
{
    // The old inputs are moved out before they are overwritten, because refresh needs both sets to
    // see what changed.
    Args previous = std::move(m_args);
    m_args = std::move(args);
    refresh(previous, false);
}

void ApprovalRow::refresh(const Args& previous, bool first)
{
    const bool approved = !m_args.approvedImageID.isEmpty();
    // The pill is replaced only when approval begins or ends. Moving it from one picture to
    // another keeps the same pill.
    if (first || approved != !previous.approvedImageID.isEmpty()) {
        if (m_approval) {
            m_header->removeWidget(m_approval);
            delete m_approval;
        }
        m_approval = approved ? new StatusPill(QStringLiteral("approved"), Tint::success, false, this)
                              : new StatusPill(QStringLiteral("not approved"), Ink::muted, false, this);
        // Index 1 is directly after the label, so a replacement pill lands where the old one
        // stood, ahead of the "queued nothing" pill.
        m_header->insertWidget(1, m_approval);
        m_approval->show();
    }
    m_queuedNothing->setVisible(m_args.queuedNothing);
    // The two buttons follow different flags: isBusy disables withdrawing, while only isDirecting
    // shows the reroll as busy.
    m_withdraw->setVisible(approved);
    m_withdraw->setEnabled(!m_args.isBusy);
    m_reroll->setBusy(m_args.isDirecting);

    // The approved picture: made when one is approved, dropped when withdrawn,
    // kept (with its picture until the new one arrives) when the approval moves.
    if (approved && !m_approved) {
        m_approved = new ApprovedThumb(m_store, m_args.approvedImageID, m_args.kind, this);
        // Index 1 places the picture between the header and the candidates, even when the
        // candidates' section was built earlier.
        m_column->insertWidget(1, m_approved);
        m_approved->show();
    } else if (!approved && m_approved) {
        delete m_approved;
        m_approved = nullptr;
    } else if (m_approved) {
        m_approved->setImageID(m_args.approvedImageID);
    }

    // Candidates are compared by id and order alone. Other changes in a SceneImage do not rebuild
    // the thumbnails.
    QStringList ids, previousIDs;
    for (const Domain::SceneImage& image : m_args.candidates)
        ids.append(image.id);
    for (const Domain::SceneImage& image : previous.candidates)
        previousIDs.append(image.id);
    // The strip and its thumbnails live inside the disclosure, so every pointer to them is cleared
    // along with it. A stale entry in m_thumbs would be used by the loop at the end of this
    // method.
    if (m_args.candidates.isEmpty()) {
        delete m_disclosure;
        m_disclosure = nullptr;
        m_strip = nullptr;
        m_stripRow = nullptr;
        m_thumbs.clear();
    } else if (!m_disclosure) {
        // A section that appears for the first time starts closed and so has no thumbnails yet.
        makeDisclosure(false);
    } else if (ids.size() != previousIDs.size()) {
        // The summary counts the candidates; a new count makes a new header.
        const bool open = m_disclosure->isOpen();
        delete m_disclosure;
        m_disclosure = nullptr;
        m_thumbs.clear();
        makeDisclosure(open);
    } else if (ids != previousIDs && m_disclosure->isOpen()) {
        dropCandidates();
        fillCandidates();
    }
    // Approval and busy state can change while the ids stay the same, so thumbnails that were kept
    // are brought up to date here.
    for (CandidateThumb* thumb : m_thumbs) {
        thumb->setApproved(thumb->imageID() == m_args.approvedImageID);
        thumb->setBusy(m_args.isBusy);
    }
}

// Builds the strip, its wrapping row and the section around it. The caller must have removed any
// earlier section, since the pointers are simply overwritten.
void ApprovalRow::makeDisclosure(bool open)
{
    m_strip = new QWidget;
    m_stripRow = new WrapRow(8, 8, m_strip);
    m_stripRow->setContentsMargins(0, 2, 0, 2);
    m_disclosure = new Disclosure(QStringLiteral("Candidates"), QString::number(m_args.candidates.size()), open,
                                  m_strip, this);
    m_column->addWidget(m_disclosure);
    connect(m_disclosure, &Disclosure::openChanged, this, [this](bool isOpen) {
        if (isOpen)
            fillCandidates();
        else
            dropCandidates();
    });
    // A section created open is already open before the signal is connected, so its first fill is
    // done by hand.
    if (open)
        fillCandidates();
    m_disclosure->show();
}

// Adds one thumbnail per candidate without clearing first. Callers make sure m_thumbs is empty, or
// the candidates would appear twice.
void ApprovalRow::fillCandidates()
{
    if (!m_strip)
        return;
    for (const Domain::SceneImage& image : m_args.candidates) {
        auto* thumb = new CandidateThumb(m_store, image.id, m_args.kind, m_strip);
        thumb->setApproved(image.id == m_args.approvedImageID);
        thumb->setBusy(m_args.isBusy);
        // The id is copied for the handler because image refers into m_args.candidates, which
        // setArgs replaces.
        const QString id = image.id;
        connect(thumb, &CandidateThumb::approveRequested, this, [this, id] {
            if (m_args.onApprove)
                m_args.onApprove(id);
        });
        m_stripRow->addWidget(thumb);
        m_thumbs.append(thumb);
        thumb->show();
    }
}

void ApprovalRow::dropCandidates()
{
    for (CandidateThumb* thumb : std::as_const(m_thumbs))
        retire(thumb);
    // Emptied at once, so a later refresh no longer reaches the retired thumbnails.
    m_thumbs.clear();
}

QList<CandidateThumb*> ApprovalRow::candidateThumbs() const
{
    return m_thumbs;
}

void ApprovalRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Kit::strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8,
                       Ink::hairlineLit.resolve(Theme::instance().isDark()));
}
