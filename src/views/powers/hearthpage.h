#pragma once

// The pause page: says the reader's progress is saved, shows the latest
// passage's ending with a way to keep it as an excerpt, and keeps a private
// note (held per story in the store until it is saved to the host, and
// kept as the story's recovery copy, so that a session that ends or a
// relaunch does not take it).

#include "powers/authorpage.h"
#include "powers/keepsakeeditor.h"
#include "powers/powerscontext.h"

#include "wirecodec.h"

#include <QCoroTask>
#include <QPointer>

class EmberButton;
class InkField;
class ProseView;
class QAbstractButton;
class RecoveryCopy;

class HearthPage : public AuthorPage
{
    Q_OBJECT
public:
    // The recovery copy of the note: {"text"}, required.
    struct NoteDraft {
        QString text;
        static constexpr auto wireFields()
        {
            return std::tuple{wire::required("text", &NoteDraft::text)};
        }
    };

    explicit HearthPage(PowersContext context, QWidget* parent = nullptr);
    // Taken down, the page writes what was typed last.
    ~HearthPage() override;

    // The last paragraph of the text that holds more than whitespace, untrimmed.
    static QString ending(const QString& text);
    static QString ending(const std::optional<Domain::Story>& story);

    QCoro::Task<> saveNote();

    InkField* noteField() const { return m_note; }
    QAbstractButton* saveNoteButton() const;
    QAbstractButton* keepEndingButton() const;
    TroubleLine* troubleLine() const { return m_trouble; }
    NativeKeepsakeEditor* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void noteEdited(const QString& text);

    PowersContext m_context;
    bool m_busy = false;
    bool m_loading = false;
    QWidget* m_endingBlock;
    ProseView* m_ending;
    QString m_shownEnding;
    EmberButton* m_keepEnding;
    InkField* m_note;
    EmberButton* m_saveNote;
    TroubleLine* m_trouble;
    QPointer<NativeKeepsakeEditor> m_editor;
    // The story whose note the field holds; empty before the page shows.
    QString m_storyID;
    RecoveryCopy* m_copy = nullptr;
};
