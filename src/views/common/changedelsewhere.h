#pragma once

// The rule every editor of something the host keeps follows against a second
// window (or another device): before a save, the editor reads what the host
// holds now. When that is what the editor opened from, the save goes ahead.
// When it is the reader's own text already (a save the host applied whose
// answer never arrived), there is nothing left to save. Otherwise someone
// changed it elsewhere: nothing is saved, the other text shows beside the
// reader's in this block, and the reader takes it or keeps their own, which
// a second Save then saves over it, seen.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class EmberButton;
class QPlainTextEdit;

namespace HostCopy {

enum class Now {
    unchanged,        // as the editor opened it: save
    readersOwn,       // already the reader's text: saved
    changedElsewhere, // changed by someone else: show it, save nothing
};

template <class T, class Same = std::equal_to<>>
Now compare(const T& opened, const T& now, const T& mine, Same same = {})
{
    if (same(now, opened))
        return Now::unchanged;
    if (same(now, mine))
        return Now::readersOwn;
    return Now::changedElsewhere;
}

// What an editor opening on `now` makes of its recovery copy `copy`, made
// against `opened` (copies written before that was kept lack it). A copy
// never typed in gives way to `now`, or it would put back a text changed
// elsewhere since; one typed in is taken, and `now` shows beside it where it
// changed since the copy was made, so no Save goes over it unseen. Blank
// space at the ends is no edit.
struct Recovery {
    bool takesCopy = false;
    bool changedSince = false;
};
inline Recovery recover(const QString& copy, const std::optional<QString>& opened, const QString& now)
{
    const bool typedIn = !opened || copy.trimmed() != opened->trimmed();
    if (!typedIn || copy == now)
        return {};
    return {.takesCopy = true, .changedSince = opened && opened->trimmed() != now.trimmed()};
}

} // namespace HostCopy

class ChangedElsewhere : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        QString identifier; // the block; "<identifier>.text" its text, "<identifier>.take" its button
        QString line;       // what happened, over the other text
        QString textName;   // the other text's accessible name
        QString take;       // the button that takes the other text
        QString keep = QStringLiteral("or save yours over them.");
    };

    explicit ChangedElsewhere(Args args, QWidget* parent = nullptr);

    // Shows the other text (none: hides the block).
    void setOther(const std::optional<QString>& text);
    std::optional<QString> other() const;
    EmberButton* takeButton() const { return m_take; }
    QPlainTextEdit* textView() const { return m_text; }

signals:
    // The reader chose the other text over their own.
    void taken();

private:
    QPlainTextEdit* m_text;
    EmberButton* m_take;
};
