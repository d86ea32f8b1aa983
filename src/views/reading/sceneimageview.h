#pragma once

// A scene picture under its passage: the picture at its own proportions, no
// taller than the column allows and leading-aligned, clipped to rounded
// corners; its caption; in studio quality a detail line with style and seed.
// Until the bytes arrive a 3:2 placeholder shows a spinner, and when they
// never arrive or are not a picture, a short notice instead. Assistive
// technology meets the whole as one picture, read by its caption.
//
// The bytes come from the store and are decoded here, off the interface
// thread and no larger than the box is ever drawn, and the picture counts
// against the pictures' memory budget: let go while out of sight, it is
// decoded again when next drawn. A change of picture id starts afresh: the
// old picture and its ratio go, and a late answer for the old id is dropped.

#include "domainmodels.h"
#include "imagedecode.h"
#include "picturebudget.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <limits>

class InkLabel;
class SpinTicker;
class StoryStore;

// The picture box: as wide as the column allows, at the picture's ratio.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The box for a column width: no wider than the column nor than
    // aspect × maxHeight (when both are finite and the ratio positive).
    static QSizeF boxSize(qreal columnWidth, qreal aspect, qreal maxHeight);

    void setState(const QImage& rendered, qreal aspect, bool failed);
    void setMaxHeight(qreal maxHeight);
    qreal aspect() const { return m_aspect; }
    bool failed() const { return m_failed; }
    bool hasPicture() const { return !m_held.isNull(); }
    const QImage& picture() const { return m_held.image(); }
    // The most the picture is ever drawn at, in device pixels: as wide as the
    // column may grow, as tall as the screen.
    DecodeBound decodeBound() const;
    // Where the box is drawn inside the widget.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static QString failureText() { return QStringLiteral("That picture didn't arrive."); }

signals:
    // The budget let the picture go and the box is being drawn: decode it again.
    void pictureWanted();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    HeldPicture m_held;
    bool m_wanted = false;
    qreal m_aspect = 1.5;
    bool m_failed = false;
    qreal m_maxHeight = std::numeric_limits<qreal>::infinity();
    SpinTicker* m_ticker;
};

class SceneImageView : public QWidget {
    Q_OBJECT
public:
    SceneImageView(StoryStore& store, Domain::SceneImage image, qreal maxHeight, bool showsDetail,
                   QWidget* parent = nullptr);

    // Another picture (by id) starts afresh; the same id only updates its texts.
    void setImage(Domain::SceneImage image, qreal maxHeight, bool showsDetail);

    const Domain::SceneImage& image() const { return m_image; }
    PictureBox* box() const { return m_box; }
    // Null while not shown.
    InkLabel* caption() const { return m_caption; }
    QWidget* detail() const { return m_detail; }
    // What assistive technology reads besides the caption, which names the
    // picture: the notice of a picture that did not arrive, the style and seed.
    QString description() const;
    // The detail line's texts, for a picture's style and seed.
    static QString seedText(quint64 seed) { return QStringLiteral("seed ") + QString::number(seed); }

private:
    void refreshTexts();
    void startLoading();
    static QCoro::Task<> load(QPointer<SceneImageView> self, QPointer<StoryStore> store, QString id);

    StoryStore& m_store;
    Domain::SceneImage m_image;
    bool m_showsDetail;
    PictureBox* m_box;
    InkLabel* m_caption = nullptr;
    QWidget* m_detail = nullptr;
};
