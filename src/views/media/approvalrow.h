#pragma once

// One kind of approved picture in a character's visual bible: whether one is
// approved, the approved picture, the candidates to choose from (made only
// while their section is open) and the buttons that withdraw the approval or
// ask the host for new candidates. It changes nothing itself: its owner hands
// it new inputs and decides what a press sends.

#include "sceneimage.h"

#include <QHash>
#include <QWidget>

#include <functional>

class ApprovedThumb;
class CandidateThumb;
class Disclosure;
class GlyphButton;
class QHBoxLayout;
class QVBoxLayout;
class StatusPill;
class StoryStore;
class WrapRow;

class ApprovalRow : public QWidget {
    Q_OBJECT
public:
    struct Args {
        Domain::ShotKind kind = Domain::ShotKind::portrait;
        QString approvedImageID = {};
        QList<Domain::SceneImage> candidates = {};
        bool isBusy = false;
        bool isDirecting = false;
        bool queuedNothing = false;
        std::function<void(QString)> onApprove = {};
        std::function<void()> onClear = {};
        std::function<void()> onReroll = {};
    };
    ApprovalRow(StoryStore& store, Args args, QWidget* parent = nullptr);
    // New inputs; the candidates' section keeps whether it is open.
    void setArgs(Args args);

    StatusPill* approvalPill() const { return m_approval; }
    StatusPill* queuedNothingPill() const { return m_queuedNothing; }
    GlyphButton* withdrawButton() const { return m_withdraw; }
    GlyphButton* rerollButton() const { return m_reroll; }
    ApprovedThumb* approvedThumb() const { return m_approved; }
    Disclosure* candidatesSection() const { return m_disclosure; }
    QList<CandidateThumb*> candidateThumbs() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh(const Args& previous, bool first);
    void makeDisclosure(bool open);
    void fillCandidates();
    void dropCandidates();

    StoryStore& m_store;
    Args m_args;
    QVBoxLayout* m_column;
    StatusPill* m_approval = nullptr;
    QHBoxLayout* m_header;
    StatusPill* m_queuedNothing;
    GlyphButton* m_withdraw;
    GlyphButton* m_reroll;
    ApprovedThumb* m_approved = nullptr;
    Disclosure* m_disclosure = nullptr;
    QWidget* m_strip = nullptr;
    WrapRow* m_stripRow = nullptr;
    QList<CandidateThumb*> m_thumbs;
};
