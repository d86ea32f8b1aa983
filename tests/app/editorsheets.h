#pragma once

// The sheets that edit a story's text, opened on the reading screen as a
// reader opens them (the latest passage's "Edit by hand", the inspector's
// notes, memory and cast editors), for the app journeys.

#include "cast/casteditorview.h"
#include "emberbutton.h"
#include "glyphbutton.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storyinspectorview.h"
#include "inspector/storymemoryview.h"
#include "inspector/storynoteseditor.h"
#include "reading/passageeditorview.h"
#include "reading/readerview.h"
#include "sheetof.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace editorsheets {

// The cast editor of the reader's own character, from the inspector's cast pane.
inline CastEditorView* editProtagonist(ReaderView* reader)
{
    if (!reader->storyInspector() || !reader->storyInspector()->isVisible())
        QTest::mouseClick(reader->toolbarButton(QStringLiteral("reader.inspector")), Qt::LeftButton);
    StoryInspectorView* inspector = nullptr;
    [&] { QTRY_VERIFY((inspector = reader->storyInspector()) != nullptr && inspector->isVisible()); }();
    if (!inspector)
        return nullptr;
    inspector->setPane(Inspector::Pane::cast);
    QAbstractButton* edit = nullptr;
    [&] {
        QTRY_VERIFY((edit = inspector->findChild<QAbstractButton*>(QStringLiteral("cast.protagonist.edit"))) != nullptr
                    && edit->isVisible());
    }();
    if (!edit)
        return nullptr;
    QTest::mouseClick(edit, Qt::LeftButton);
    CastEditorView* editor = nullptr;
    [&] {
        QTRY_VERIFY(inspector->castSheet() && (editor = inspector->castSheet()->findChild<CastEditorView*>()) != nullptr
                    && editor->isLoaded());
    }();
    return editor;
}

inline QLineEdit* castField(CastEditorView* editor, const QString& key)
{
    return editor->findChild<QLineEdit*>(QStringLiteral("cast.field.") + key);
}

// The sheet of the latest passage's "Edit by hand".
inline PassageEditorView* editLatestPassage(ReaderView* reader)
{
    QAbstractButton* edit = nullptr;
    [&] {
        QTRY_VERIFY([&] {
            for (QAbstractButton* button : reader->findChildren<QAbstractButton*>(QStringLiteral("passage.edit")))
                if (button->isVisible() && button->accessibleName() == QStringLiteral("Edit by hand"))
                    edit = button;
            return edit != nullptr;
        }());
    }();
    if (!edit)
        return nullptr;
    QTest::mouseClick(edit, Qt::LeftButton);
    PassageEditorView* sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = reader->passageEditor()) != nullptr && sheet->isVisible()); }();
    return sheet;
}

inline void retype(QPlainTextEdit* field, const QString& text)
{
    field->selectAll();
    field->insertPlainText(text);
}

// The inspector column beside the reader, open on its memory pane.
inline StoryInspectorView* openInspector(ReaderView* reader)
{
    if (!reader)
        return nullptr;
    if (!reader->storyInspector() || !reader->storyInspector()->isVisible())
        QTest::mouseClick(reader->toolbarButton(QStringLiteral("reader.inspector")), Qt::LeftButton);
    StoryInspectorView* inspector = nullptr;
    [&] { QTRY_VERIFY((inspector = reader->storyInspector()) != nullptr && inspector->isVisible()); }();
    if (inspector)
        inspector->setPane(Inspector::Pane::memory);
    return inspector;
}

// The story memory block of the inspector, once it shows what it read.
inline StoryMemoryView* memoryColumn(ReaderView* reader)
{
    StoryInspectorView* inspector = openInspector(reader);
    if (!inspector)
        return nullptr;
    StoryMemoryView* column = inspector->memoryView();
    [&] { QTRY_VERIFY(column->memory().has_value()); }();
    return column->memory() ? column : nullptr;
}

// The memory editor of the whole memory, opened from that column.
inline MemoryDocumentEditor* editWholeMemory(StoryMemoryView* column)
{
    column->edit(column->wholeEdit());
    MemoryDocumentEditor* editor = nullptr;
    [&] { QTRY_VERIFY((editor = column->editor()) != nullptr && editor->isVisible() && editor->isLoaded()); }();
    return editor;
}

// The story notes sheet, opened from the inspector's notes block.
inline StoryNotesEditorView* editNotes(StoryInspectorView* inspector)
{
    QTest::mouseClick(inspector->findChild<QAbstractButton*>(QStringLiteral("inspector.notes.edit")), Qt::LeftButton);
    StoryNotesEditorView* sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = inspector->notesSheet()) != nullptr && sheet->isVisible() && sheet->isLoaded()); }();
    return sheet;
}

// One of the sheets that edit a story's text, open on the reading screen,
// found by the key the journeys' tables name it by ("passage", "notes",
// "memory", "cast"): its window, its Save, and its text field (none for the
// cast editor, whose role line the journeys type into).
struct OpenEditor {
    QDialog* sheet = nullptr;
    QAbstractButton* save = nullptr;
    QPlainTextEdit* field = nullptr;
    QLineEdit* role = nullptr;

    void type(const QString& text) const
    {
        if (field)
            retype(field, text);
        else
            role->setText(text);
    }
    QString shown() const
    {
        if (auto* notes = qobject_cast<StoryNotesEditorView*>(sheet))
            return notes->notes();
        return field ? field->toPlainText() : role->text();
    }
};

inline OpenEditor openEditor(ReaderView* reader, const QString& key)
{
    if (key == QStringLiteral("passage")) {
        PassageEditorView* passage = editLatestPassage(reader);
        return passage ? OpenEditor{passage, passage->saveButton(), passage->editor()} : OpenEditor{};
    }
    if (key == QStringLiteral("notes")) {
        StoryNotesEditorView* notes = editNotes(openInspector(reader));
        return notes ? OpenEditor{notes, notes->saveButton(), notes->field()} : OpenEditor{};
    }
    if (key == QStringLiteral("memory")) {
        MemoryDocumentEditor* memory = editWholeMemory(memoryColumn(reader));
        return memory ? OpenEditor{memory, memory->saveButton(), memory->field()} : OpenEditor{};
    }
    CastEditorView* cast = editProtagonist(reader);
    if (!cast)
        return {};
    return {apptesting::sheetOf(cast), cast->saveButton(), nullptr, castField(cast, QStringLiteral("role"))};
}

} // namespace editorsheets
