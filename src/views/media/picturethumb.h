#pragma once

// The pictures of a visual bible row: the large approved picture and the small
// candidates a reader presses to approve. Both fetch their bytes through the
// store when they come on screen and whenever their id changes; a late answer
// for an id no longer shown is dropped, and the old picture stays until the
// new one arrives. Missing or undecodable bytes stop the spinner and show
// that the picture did not arrive; coming on screen again tries once more.
// Pictures are decoded off the interface thread at the size the thumbnail
// draws and count against the pictures' memory budget: let go while out of
// sight, a picture is fetched and decoded again when next drawn.

#include "domainenums.h"
#include "picturebudget.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QPointer>

class SpinTicker;
class StoryStore;

class PictureThumb : public QAbstractButton {
    Q_OBJECT
public:
    void setImageID(const QString& imageID);
    const QString& imageID() const { return m_imageID; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The last fetch brought no picture (missing or undecodable bytes).
    bool hasFailed() const { return m_failed; }
    bool isSpinning() const;
    const QImage& picture() const { return m_picture.image(); }
    // How many fetches this thumbnail started (for tests).
    int fetches() const { return m_fetches; }

protected:
    PictureThumb(StoryStore& store, QString imageID, Domain::ShotKind kind, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}
    // Fit inside and round the picture's corners (approved), or fill and clip (candidate).
    virtual bool fills() const = 0;
    virtual void paintOutline(QPainter& painter, const QRectF& box) const;

    Domain::ShotKind m_kind;

private:
    void startLoading();
    void refreshFailure();
    static QCoro::Task<> load(QPointer<PictureThumb> self, QPointer<StoryStore> store, QString id, quint64 generation);

    StoryStore& m_store;
    QString m_imageID;
    HeldPicture m_picture;
    bool m_failed = false;
    quint64 m_generation = 0;
    int m_fetches = 0;
    SpinTicker* m_ticker;
};

class ApprovedThumb : public PictureThumb {
    Q_OBJECT
public:
    ApprovedThumb(StoryStore& store, QString imageID, Domain::ShotKind kind, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 160}; }

protected:
    bool fills() const override { return false; }
};

class CandidateThumb : public PictureThumb {
    Q_OBJECT
public:
    CandidateThumb(StoryStore& store, QString imageID, Domain::ShotKind kind, QWidget* parent = nullptr);
    void setApproved(bool approved);
    bool isApproved() const { return m_approved; }
    void setBusy(bool busy);
    QSize sizeHint() const override { return {88, 110}; }

signals:
    void approveRequested();

protected:
    bool fills() const override { return true; }
    void paintOutline(QPainter& painter, const QRectF& box) const override;

private:
    bool m_approved = false;
};
