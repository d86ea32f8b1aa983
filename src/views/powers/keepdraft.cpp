/*
 * Fills the drafts that the saved-item editor works on, and supplies the kinds it offers with
 * their labels. A draft gets a new id of its own whether it starts from a passage or from a kept
 * item; only the latter sets savedID, which makes a later save an edit.
 */
#include "powers/keepdraft.h"

#include <QUuid>

QString NativeKeepDraft::newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

NativeKeepDraft NativeKeepDraft::from(const std::optional<Domain::Turn>& turn,
                                      const std::optional<QString>& text, const QString& kind,
                                      const QString& title)
{
    NativeKeepDraft draft{.id = newID(), .kind = kind, .title = title};
    // Tests for presence, not content: a given "" stays empty and does not fall back to the
    // passage's whole text.
    if (text) {
        draft.text = *text;
    } else if (turn) {
        if (const auto variant = turn->selectedVariant())
            draft.text = variant->quillmere;
    }
    if (turn) {
        draft.turnID = turn->id;
        draft.variantID = turn->selectedVariantID;
    }
    return draft;
}

NativeKeepDraft NativeKeepDraft::of(const Domain::Keepsake& item)
{
    return NativeKeepDraft{.id = newID(),
                           .savedID = item.id,
                           .kind = item.kind,
                           .title = item.title,
                           .text = item.text,
                           .note = item.note,
                           .pinned = item.pinned,
                           .turnID = item.turnID,
                           .variantID = item.variantID};
}

QStringList NativeKeepDraft::kinds()
{
    return {QStringLiteral("quote"),   QStringLiteral("letter"), QStringLiteral("object"),
            QStringLiteral("promise"), QStringLiteral("scene"),  QStringLiteral("note")};
}

QString NativeKeepDraft::kindLabel(const QString& kind)
{
    // The one kind whose label differs from its name; others are capitalised, so "letter" reads
    // "Letter".
    if (kind == QLatin1String("quote"))
        return QStringLiteral("Excerpt");
    if (kind.isEmpty())
        return kind;
    return kind.left(1).toUpper() + kind.mid(1);
}
