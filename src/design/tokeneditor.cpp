/*
 * Edits a list of short texts shown as removable chips above an entry field. m_tokens is the truth
 * and the chips are thrown away and rebuilt from it. Return or the Add button leads to commit, a
 * click on a chip to remove; both update m_tokens first and then emit tokensChanged, while
 * setTokens replaces the list without a signal.
 */
#include "tokeneditor.h"

#include "cleaned.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "fonts.h"
#include "kit.h"
#include "pastedtext.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbols.h"
#include "theme.h"
#include "wraprow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {

// One token as a pill with a cross at its right end; the whole pill is the button, so a click
// anywhere on it removes the token.
class TokenChip : public QAbstractButton {
public:
    TokenChip(const QString& token, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(token);
        setFont(Fonts::ui(TypeScale::note));
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Remove ") + token);
    }
    QSize sizeHint() const override
    {
        // Left margin, text, 2 spare, gap, cross, right margin. A text 40 wide gives 75, of which
        // paintEvent leaves 42 for the text, so it is elided only when the chip is squeezed below
        // this width.
        return {10 + QFontMetrics(font()).horizontalAdvance(text()) + 2 + 5 + 8 + 10, 28};
    }
    QSize minimumSizeHint() const override { return {40, 28}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = Theme::instance().isDark();
        Kit::fillRounded(p, rect(), height() / 2.0, Ink::raised.resolve(dark));
        p.setFont(font());
        p.setPen(Ink::proseDim.resolve(dark));
        const QRectF textRect(10, 0, width() - 10 - 5 - 8 - 10, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&p, QRectF(width() - 10 - 8, height() / 2.0 - 4, 8, 8), QStringLiteral("xmark"),
                       Ink::faint.resolve(dark));
    }
};

} // namespace

namespace {

// Return in the entry commits it and goes no further: the sheet around the
// editor would take an unhandled Return for its default action.
class ReturnCommits final : public QObject {
public:
    // The entry is the parent, so the filter lives exactly as long as the field it watches.
    ReturnCommits(QLineEdit* entry, std::function<void()> commit) : QObject(entry), m_commit(std::move(commit))
    {
        entry->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Return with Shift,
        // Ctrl or another modifier passes through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_commit();
        return true;
    }

private:
    std::function<void()> m_commit;
};

} // namespace

TokenEditor::TokenEditor(const QString& label, const QString& prompt, bool showsLabel,
                         const QStringList& tokens, QWidget* parent)
    : QWidget(parent), m_label(label), m_tokens(tokens), m_chipArea(new QWidget(this)),
      m_chips(new WrapRow(6, 6, m_chipArea)), m_entry(new PlainLineEdit),
      m_add(new EmberButton(QStringLiteral("Add"), {Ink::proseDim, false}))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    if (showsLabel)
        column->addWidget(new SectionLabel(label, Ink::muted, this));
    column->addWidget(m_chipArea);

    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(Spacing::item);
    auto* box = new FieldBox(this);
    box->holdOneLine();
    m_entry->setParent(box);
    const QFont font = Fonts::ui(13.5);
    // The entry inherits its text colour; no colour of its own.
    m_entry->setFont(font);
    m_entry->setFrame(false);
    groundEntry(m_entry);
    box->row()->addWidget(m_entry);
    m_entry->setAccessibleName(prompt.isEmpty() ? QStringLiteral("Add to ") + label : prompt);
    entryRow->addWidget(box, 1);
    entryRow->addWidget(m_add);
    // The button was made without a parent; joining the installed layout makes it a child of this
    // editor.
    column->addLayout(entryRow);
    // The chips' area is made first (the row of chips is built in it), but
    // the label stands above it: read as shown, the label first.
    Kit::orderChildrenByLayout(column);
    m_prompt = new PromptOverlay(m_entry, prompt, font, false, 1);

    // Clearing the field after a commit also comes through here, which brings the prompt back and
    // disables Add. Spaces alone hide the prompt but leave Add disabled.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_prompt->setEmpty(t.isEmpty());
        m_add->setEnabled(!t.trimmed().isEmpty());
    });
    new ReturnCommits(m_entry, [this] { commit(); });
    connect(m_add, &QAbstractButton::clicked, this, &TokenEditor::commit);
    // textChanged has not fired for the field's initial empty text, so its two effects are set by
    // hand.
    m_add->setEnabled(false);
    m_prompt->setEmpty(true);
    rebuildChips();
}

// Emits nothing, and an equal list returns early, so an owner may hand back the list it just got
// from tokensChanged without a loop or a rebuild.
void TokenEditor::setTokens(const QStringList& tokens)
{
    if (tokens == m_tokens)
        return;
    m_tokens = tokens;
    rebuildChips();
}

// Follows the layout's order. Chips awaiting deletion are already out of the layout and so are not
// listed.
QList<QWidget*> TokenEditor::chips() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_chips->count(); ++i)
        if (QWidget* w = m_chips->itemAt(i)->widget())
            out.append(w);
    return out;
}

bool TokenEditor::isPromptShown() const
{
    return m_prompt->isShown();
}

void TokenEditor::commit()
{
    const QString value = m_entry->text().trimmed();
    if (value.isEmpty())
        return; // blank input stays in the field
    QStringList next = m_tokens;
    next.append(value);
    // The whole list goes through cleaned(), not just the new value, so earlier tokens may change
    // too.
    m_tokens = cleaned(next);
    rebuildChips();
    // The caller may close the editor when it takes the new list.
    const QPointer<TokenEditor> alive(this);
    // Passes a copy, so a listener that calls setTokens does not alter the list other listeners
    // are still reading.
    emit tokensChanged(QStringList(m_tokens));
    if (alive)
        m_entry->clear();
}

// Drops every token equal to this one: removing "a" from a, b, a leaves b.
void TokenEditor::remove(const QString& token)
{
    QStringList next;
    for (const QString& t : m_tokens)
        if (t != token)
            next.append(t);
    m_tokens = next;
    // Deferred: the clicked chip is still handling its click.
    QMetaObject::invokeMethod(this, &TokenEditor::rebuildChips, Qt::QueuedConnection);
    // Listeners run before the queued rebuild, so chips() still holds the removed chip at this
    // point. Nothing after the signal touches the editor, which a listener may have closed.
    emit tokensChanged(QStringList(m_tokens));
}

void TokenEditor::rebuildChips()
{
    // takeAt hands over the layout item, which does not own its widget, so the two are released
    // separately.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        // Not deleted at once: a listener calling setTokens during a removal gets here while the
        // clicked chip is still in its own handler.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString& token : m_tokens) {
        auto* chip = new TokenChip(token, m_chipArea);
        // The token is captured by value because m_tokens is replaced before the chip goes away.
        connect(chip, &QAbstractButton::clicked, this, [this, token] { remove(token); });
        m_chips->addWidget(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    // Hidden when empty, so the column leaves no gap for it above the entry.
    m_chipArea->setVisible(!m_tokens.isEmpty());
    m_chips->invalidate();
    updateGeometry();
}
