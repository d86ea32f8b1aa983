/*
 * Builds a labelled draft field: a header row with heading, lock toggle and write button above a
 * boxed text entry. State flows down from the owner through StudioField::setState, which passes it
 * to the toggle, the button and the box outline, and each of those repaints itself. Clicks flow up
 * as lockClicked and generateClicked and change nothing here, so the owner has to answer with
 * another setState before the field looks different. Theme changes repaint the two buttons
 * directly, since their colours are resolved at paint time.
 */
#include "studiofield.h"

#include "clickguard.h"
#include "fieldbox.h"
#include "kit.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

LockToggle::LockToggle(bool isLocked, const QString& subject, QWidget* parent)
    : QAbstractButton(parent), m_locked(isLocked), m_subject(subject)
{
    // Checkable so that the checked state can mirror the lock, but nextCheckState is overridden to
    // do nothing: a click emits clicked without flipping it, and only refresh moves it.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Called directly because setLocked returns early when the value is unchanged, which would
    // leave the name and tooltip unset.
    refresh();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void LockToggle::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    refresh();
}

void LockToggle::refresh()
{
    setChecked(m_locked);
    // The accessible name tells what a click would ask for, while the checked state tells how
    // things stand: a locked "Name" reads "Unlock Name", checked.
    setAccessibleName((m_locked ? QStringLiteral("Unlock ") : QStringLiteral("Lock ")) + m_subject);
    setToolTip(Kit::plainToolTip(m_locked ? QStringLiteral("Kept when rewritten")
                                          : QStringLiteral("Keep when rewritten")));
    update();
}

QColor LockToggle::glyphColor() const
{
    return m_locked ? Theme::instance().palette().lit.resolve() : Ink::faint.resolve();
}

void LockToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(width() / 2.0 - 6.5, height() / 2.0 - 6.5, 13, 13);
    Symbols::paint(&p, box, symbol(), glyphColor());
}

SparkleButton::SparkleButton(SparkleButtonArgs args, QWidget* parent)
    : QAbstractButton(parent), m_busy(args.busy), m_enabledInput(args.enabled), m_ticker(new SpinTicker(this))
{
    const QString& subject = args.subject;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ClickGuard::guard(this);
    setAccessibleName(QStringLiteral("Write ") + subject);
    setToolTip(Kit::plainToolTip(QStringLiteral("Write ") + subject));
    refresh();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SparkleButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void SparkleButton::setActive(bool enabled)
{
    m_enabledInput = enabled;
    refresh();
}

void SparkleButton::refresh()
{
    // Busy and not allowed both disable the button, but they are kept apart so that ending one
    // does not lift the other.
    setEnabled(m_enabledInput && !m_busy);
    m_ticker->setSpinning(m_busy);
    update();
}

QColor SparkleButton::glyphColor() const
{
    // Looks at permission alone, not at isActive, so the spinner of a busy button keeps the full
    // colour although the button is disabled.
    return m_enabledInput ? Theme::instance().palette().base.resolve() : Ink::faint.resolve();
}

void SparkleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_busy)
        Kit::paintSpinner(p, QRectF(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14), glyphColor());
    else
        Symbols::paint(&p, QRectF(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14), QStringLiteral("sparkle"), glyphColor());
}

StudioFieldHeader::StudioFieldHeader(const QString& rawValue, const QString& label, QWidget* parent)
    : QWidget(parent), m_heading(new SectionLabel(label, Ink::muted, this)), m_lock(new LockToggle(false, label, this)),
      m_sparkle(new SparkleButton({.subject = label}, this))
{
    // For "protagonist.name" the toggle becomes "create.protagonist.name.lock"; StudioField gives
    // the bare base to its entry.
    const QString base = QStringLiteral("create.") + rawValue;
    Kit::identified(m_heading, base + QStringLiteral(".label"));
    Kit::identified(m_lock, base + QStringLiteral(".lock"));
    Kit::identified(m_sparkle, base + QStringLiteral(".write"));

    setFixedHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::hair);
    row->addWidget(m_heading, 0, Qt::AlignVCenter);
    row->addSpacing(Spacing::snug);
    row->addStretch(1);
    row->addWidget(m_lock);
    row->addWidget(m_sparkle);
}

// Members initialise in the order the class declares them, so m_box must stay declared before
// m_field, and m_field before m_entry, as each is built from the one before. Without a line range
// the last entry argument is 1.
StudioField::StudioField(StudioFieldArgs args, QWidget* parent)
    : QWidget(parent), m_locked(args.locked), m_busy(args.busy), m_canGenerate(args.canGenerate),
      m_box(new FieldBox(this)),
      m_field(new BoxedEntry(m_box, args.prompt, args.lineRange, args.face, args.lineRange ? args.lineRange->first : 1)),
      m_entry(m_field->widget())
{
    const QString& label = args.label;
    const QString base = QStringLiteral("create.") + args.rawValue;
    auto* header = new StudioFieldHeader(args.rawValue, label, this);
    m_heading = header->heading();
    m_lock = header->lockToggle();
    m_sparkle = header->sparkleButton();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(header);
    column->addWidget(m_box);
    // The box is made first (the entry inside it is built with it), but the
    // heading, its hold and its write button stand above it: read and
    // tabbed as shown, so that a screen reader moving on from the heading
    // reaches its field.
    Kit::orderChildrenByLayout(column);
    Kit::orderTabsByLayout(this);

    m_entry->setAccessibleName(label);
    Kit::identified(m_entry, base);
    connect(m_field, &BoxedEntry::textChanged, this, &StudioField::textChanged);

    connect(m_lock, &QAbstractButton::clicked, this, &StudioField::lockClicked);
    connect(m_sparkle, &QAbstractButton::clicked, this, [this] {
        // Asked again at the moment of the click, so no request goes out while the field is busy,
        // locked or not allowed to generate.
        if (m_sparkle->isActive())
            emit generateClicked();
    });
    // The header made its buttons unlocked, idle and enabled; this brings them and the outline to
    // the state asked for.
    setState(args.locked, args.busy, args.canGenerate);
}

void StudioField::setState(bool isLocked, bool isBusy, bool canGenerate)
{
    m_locked = isLocked;
    m_busy = isBusy;
    m_canGenerate = canGenerate;
    m_lock->setLocked(isLocked);
    m_sparkle->setBusy(isBusy);
    // A held field can never be written from its own button.
    m_sparkle->setActive(canGenerate && !isLocked);
    m_box->setOutline(isLocked ? Ink::hairlineLit : Ink::hairline);
}

QString StudioField::text() const
{
    return m_field->text();
}

void StudioField::setText(const QString& text)
{
    m_field->setText(text);
}

bool StudioField::isPromptShown() const
{
    return m_field->isPromptShown();
}
