#pragma once

// The story memory block of the inspector: it reads the memory document from
// the host by itself (when it first shows, whenever the story's id or
// revision changes, on "Try again" and when its editor closes), shows it cut
// into titled sections with "Edit all" and one "Edit" per section, and opens
// the memory editor. A failed read keeps the memory already shown. Only the
// newest read started may change what is shown, so an older read finishing
// late never wins.

#include "common/hostcall.h"
#include "helperthread.h"
#include "inspector/memoryedit.h"
#include "story.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class EmberButton;
class MemoryDocumentEditor;
class QVBoxLayout;
class StoryStore;

class StoryMemoryView : public QWidget
{
    Q_OBJECT
public:
    StoryMemoryView(StoryStore& store, Domain::Story story, QWidget* parent = nullptr);
    ~StoryMemoryView() override;

    // A newer story: a new id or revision reads the memory again; what is
    // shown and an open editor stay until the answer comes.
    void setStory(const Domain::Story& story);

    const std::optional<HostAPI::StoryMemoryResponse>& memory() const { return m_memory; }
    const std::optional<QString>& trouble() const { return m_trouble; }
    // Takes a memory the host answered (a save, or a picture of the screen).
    void adopt(HostAPI::StoryMemoryResponse memory);
    // Reads the memory now (what "Try again" does).
    void reload();

    // The edits "Edit all" and a section's "Edit" make of the held memory.
    MemoryEdit wholeEdit() const;
    MemoryEdit sectionEdit(const MemorySection& section) const;
    // The recovery key of each listed section: "memory:section:" and the
    // title for the first of that title, then "\n" and its count (2, 3, …).
    static QList<QString> sectionKeys(const QList<MemorySection>& sections);

    // The open editor, or null.
    MemoryDocumentEditor* editor() const;
    void edit(MemoryEdit edit);

signals:
    // A read ended and what is shown changed.
    void shownChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startRead(bool keyed);
    QCoro::Task<> read(HostCall::Ticket ticket);
    void redraw();
    // `saved`: the editor saved, and its answer was adopted.
    void editorClosed(bool saved);

    StoryStore& m_store;
    Domain::Story m_story;
    std::optional<HostAPI::StoryMemoryResponse> m_memory;
    std::optional<QString> m_trouble;
    QPointer<MemoryDocumentEditor> m_editor;
    bool m_started = false;
    QString m_readKey;
    // Only the newest read started may change what is shown. A read for a
    // new story or revision cancels the one of that kind before; a reload
    // runs to its end.
    HostCall m_read;
    EmberButton* m_editAll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyColumn = nullptr;
};
