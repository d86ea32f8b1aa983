#pragma once

// The memory that decoded pictures may take together. Each view keeps the
// picture it draws in a HeldPicture, which counts its bytes against one
// budget; when a new picture needs room, pictures out of sight are let go,
// those drawn longest ago first, and their views decode them again when they
// come into sight. A picture on screen is never let go: a view decodes no
// larger than it draws, so the pictures on screen at once fit in the budget
// many times over, and one that would not fit is not held.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <list>

class HeldPicture;

class PictureBudget
{
public:
    // 128 MiB: a 4K screen covered in pictures at twice its pixel ratio takes 130 MB.
    static constexpr qint64 defaultBytes = 128LL * 1024 * 1024;

    explicit PictureBudget(qint64 limitBytes = defaultBytes);
    ~PictureBudget();
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // The app's one budget.
    static PictureBudget& shared();

    qint64 limit() const { return m_limit; }
    // A lower limit lets pictures out of sight go at once.
    void setLimit(qint64 limitBytes);
    // The bytes of the pictures held now, and the most they have been.
    qint64 used() const { return m_used; }
    qint64 peak() const { return m_peak; }
    int held() const { return int(m_order.size()); }

private:
    friend class HeldPicture;
    // Lets pictures out of sight go, those drawn longest ago first (never
    // `keep`), until `bytes` more fit; false when they cannot.
    bool makeRoom(qint64 bytes, const HeldPicture* keep);

    qint64 m_limit;
    qint64 m_used = 0;
    qint64 m_peak = 0;
    // Least recently drawn first.
    std::list<HeldPicture*> m_order;
};

class HeldPicture
{
public:
    // `owner` draws the picture: while it shows on screen the picture is kept,
    // and when the picture is let go it is asked to repaint.
    explicit HeldPicture(QWidget* owner, PictureBudget& budget = PictureBudget::shared());
    ~HeldPicture();
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

    // Holds `image` in place of the picture held, making room in the budget;
    // false, and nothing held, when there is no room for it.
    bool hold(QImage image);
    void clear();
    const QImage& image() const { return m_image; }
    bool isNull() const { return m_image.isNull(); }
    // Drawn now: among the pictures out of sight, the last to be let go.
    void drawn();
    // Let go by the budget since it was last held: the owner decodes it again
    // when it is drawn next.
    bool wasLetGo() const { return m_wasLetGo; }

private:
    friend class PictureBudget;
    bool inSight() const;
    void letGo();

    QPointer<QWidget> m_owner;
    PictureBudget& m_budget;
    QImage m_image;
    qint64 m_bytes = 0;
    bool m_listed = false;
    bool m_wasLetGo = false;
    std::list<HeldPicture*>::iterator m_place;
};
