#pragma once

// The visual bible of one character: the look the host keeps so that the
// character's pictures stay alike. It shows the approved portrait, full body
// and character sheet with their candidates, the canonical appearance, the
// clothing, props and traits to avoid, and the preferred workflow, all read
// from the store; each change is one store operation that goes on after the
// sheet closes. The sheet keeps only the canonical text being typed, whether
// it was seeded, and which kinds' last reroll queued nothing.

#include "continuitystate.h"
#include "drafting/editsession.h"
#include "imagecontracts.h"
#include "sceneimage.h"
#include "story.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class ApprovalRow;
class ChangedElsewhere;
class RecoveryCopy;
class BibleTokens;
class EmberButton;
class InkField;
class InkLabel;
class ProblemVoice;
class QVBoxLayout;
class ScrollPane;
class SelectChip;
class StatusPill;
class StoryStore;

class VisualBibleView : public QWidget {
    Q_OBJECT
public:
    VisualBibleView(StoryStore& store, Domain::Character character, QWidget* parent = nullptr);
    ~VisualBibleView() override;

    // The finished pictures of that kind in the story, last first, whoever they show.
    static QList<Domain::SceneImage> candidates(const std::optional<Domain::Story>& story, Domain::ShotKind kind);
    static QString referenceText(int count);
    static constexpr Domain::ShotKind approvalKinds[] = {Domain::ShotKind::portrait, Domain::ShotKind::fullBody,
                                                         Domain::ShotKind::sheet};

    enum class Body { bible, waiting, trouble, none };
    Body body() const { return m_body; }
    const Domain::Character& character() const { return m_character; }
    const QString& canonical() const { return m_canonical; }
    const QSet<Domain::ShotKind>& queuedNothing() const { return m_queuedNothing; }

    // ---- For tests ----
    QWidget* bodyWidget() const { return m_bodyWidget; }
    EmberButton* doneButton() const { return m_done; }
    InkLabel* nameLabel() const { return m_name; }
    InkLabel* pronounsLabel() const { return m_pronouns; }
    ApprovalRow* approvalRow(Domain::ShotKind kind) const;
    InkField* canonicalField() const { return m_canonicalField; }
    EmberButton* canonicalSave() const { return m_canonicalSave; }
    BibleTokens* tokens(int index) const { return m_tokens.value(index); }
    QWidget* workflowSection() const { return m_workflowSection; }
    SelectChip* autoWorkflowChip() const { return m_autoChip; }
    const QList<SelectChip*>& workflowChips() const { return m_workflowChips; }
    StatusPill* referencePill() const { return m_references; }
    QWidget* canonicalSection() const { return m_canonicalSection; }
    // The canonical appearance as changed elsewhere, beside the reader's.
    ChangedElsewhere* canonicalElsewhere() const { return m_canonicalTheirs; }
    InkLabel* canonicalProblem() const { return m_canonicalProblem; }

signals:
    void doneRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Domain::VisualBible> bible() const;
    void refresh();
    void buildBible();
    void updateBible(const Domain::VisualBible& bible);
    void rebuildWorkflows(const Domain::VisualBible& bible);
    void seedCanonical();
    // Saves the canonical appearance by the editing rule: read, compare, send.
    static QCoro::Task<> saveCanonical(QPointer<VisualBibleView> self, QPointer<StoryStore> store);
    void canonicalSaved(const QString& saved);
    void sendChange(HostAPI::UpdateVisualBibleRequest request);
    void save(const QString& workflow);
    static QCoro::Task<> loading(QPointer<VisualBibleView> self);
    static QCoro::Task<> reroll(QPointer<VisualBibleView> self, QPointer<StoryStore> store, QString characterID,
                                Domain::ShotKind kind);

    StoryStore& m_store;
    const Domain::Character m_character;
    QString m_canonical;
    bool m_loadedCanonical = false;
    QSet<Domain::ShotKind> m_queuedNothing;
    std::optional<QString> m_seenCanonical;

    Body m_body = Body::none;
    EmberButton* m_done = nullptr;
    InkLabel* m_name = nullptr;
    InkLabel* m_pronouns = nullptr;
    bool m_bodyBuilt = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_bodyWidget = nullptr;
    QList<ApprovalRow*> m_rows;
    QWidget* m_canonicalSection = nullptr;
    InkField* m_canonicalField = nullptr;
    EmberButton* m_canonicalSave = nullptr;
    ChangedElsewhere* m_canonicalTheirs = nullptr;
    InkLabel* m_canonicalProblem = nullptr;
    // The canonical appearance as the host held it when the field was filled.
    std::optional<EditSession<QString>> m_canonicalSession;
    QString m_storyID;
    RecoveryCopy* m_canonicalCopy = nullptr;
    bool m_savingCanonical = false;
    QList<BibleTokens*> m_tokens;
    QWidget* m_workflowSection = nullptr;
    QWidget* m_chipArea = nullptr;
    SelectChip* m_autoChip = nullptr;
    QList<SelectChip*> m_workflowChips;
    StatusPill* m_references = nullptr;
    QVBoxLayout* m_workflowColumn = nullptr;
    ProblemVoice* m_troubleVoice = nullptr;
};
