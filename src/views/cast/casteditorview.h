#pragma once

// The cast editor: the sheet in which the reader changes one member of the
// open story's cast (their own character, a companion that exists or is
// being added, another seeded character, or someone the writer brought in).
// It edits a copy of the dossier, taken when it is first shown, and sends the
// whole character as one cast change; the store's answer closes the sheet or
// shows the refusal line, with every edit kept. Nothing is kept on disk.

#include "characterseed.h"
#include "inspector/castediting.h"
#include "settingscontracts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class Disclosure;
class EmberButton;
class InkField;
class InkLabel;
class QDialog;
class SelectChip;
class StoryStore;
class TokenEditor;

class CastEditorView : public QWidget
{
    Q_OBJECT
public:
    CastEditorView(StoryStore& store, CastEditing editing, QDialog* sheet, QWidget* parent = nullptr);

    // The inspector's factory for its cast sheet.
    static std::function<QWidget*(StoryStore&, const CastEditing&, QDialog*)> sheetFactory();

    const CastEditing& editing() const { return m_editing; }
    const Domain::CharacterSeed& dossier() const { return m_dossier; }
    bool isLoaded() const { return m_loaded; }
    const QString& problem() const { return m_problem; }
    QString title() const;
    Disclosure* voice() const { return m_voice; }
    TokenEditor* secrets() const { return m_secrets; }

    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void refresh();
    void setProblem(QString problem);
    QCoro::Task<> send(HostAPI::UpdateCastRequest request);

    StoryStore& m_store;
    CastEditing m_editing;
    QPointer<QDialog> m_sheet;
    Domain::CharacterSeed m_dossier;
    bool m_loaded = false;
    QString m_problem;

    EmberButton* m_cancel;
    EmberButton* m_save;
    InkLabel* m_title;
    QList<std::pair<InkField*, QString Domain::CharacterSeed::*>> m_fields;
    QList<std::pair<InkField*, QString Domain::VoiceProfile::*>> m_voiceFields;
    QList<SelectChip*> m_chips;
    TokenEditor* m_secrets;
    Disclosure* m_voice;
    InkLabel* m_error;
};
