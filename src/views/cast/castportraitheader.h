#pragma once

// The top row of every cast card: the character's portrait (or, while the
// host draws it, a placeholder square), the identity the card supplies, and
// under it the portrait actions: make one, draw a new one, remove it.
//
// Everything it shows comes from the store's portrait state, which it
// follows itself; the card reuses it across redraws, so a portrait already
// decoded is kept. The image loads by version through the store's byte
// cache and keeps the old picture until the new version has decoded. It is
// decoded off the interface thread at the square's size and counts against
// the pictures' memory budget (let go while out of sight, it is decoded
// again when next drawn).

#include "characterseed.h"
#include "picturebudget.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <optional>

class EmberButton;
class InkLabel;
class QHBoxLayout;
class QVBoxLayout;
class StoryStore;

class CastPortraitImage : public QWidget
{
    Q_OBJECT
public:
    CastPortraitImage(StoryStore& store, QWidget* parent = nullptr);
    // A new version starts a load; the shown image stays until it decodes.
    void setPortrait(const Domain::CharacterPortrait& portrait, const QString& name);
    const Domain::CharacterPortrait& portrait() const { return m_portrait; }
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image.image(); }
    // A portrait is being fetched or decoded.
    bool isLoading() const { return m_loads > 0; }
    QSize sizeHint() const override { return {72, 72}; }

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<> load(Domain::CharacterPortrait portrait);

    StoryStore& m_store;
    Domain::CharacterPortrait m_portrait;
    bool m_hasPortrait = false;
    HeldPicture m_image;
    bool m_reloading = false;
    int m_loads = 0;
};

// The buttons in one row when it fits, else in a column; chosen again
// whenever the width or the set of shown buttons changes, so a button is
// never squeezed below its own width. The widget places them itself.
class CastPortraitActions : public QWidget
{
    Q_OBJECT
public:
    explicit CastPortraitActions(QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
    bool isRow() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> shown() const;
    int rowWidth() const;
    void place();

    static constexpr int spacing = 6;
    QList<QWidget*> m_items;
};

class CastPortraitHeader : public QWidget
{
    Q_OBJECT
public:
    CastPortraitHeader(StoryStore& store, QWidget* parent = nullptr);
    // The character (its memory id, may be empty) and the name its texts use.
    void setCharacter(const QString& characterID, const QString& name);
    // Replaces the identity view shown beside the portrait.
    void setIdentity(QWidget* identity);

    CastPortraitImage* image() const { return m_image; }
    QWidget* placeholder() const { return m_placeholder; }
    CastPortraitActions* actions() const { return m_actions; }

private:
    void refresh();

    StoryStore& m_store;
    QString m_characterID;
    QString m_name;
    CastPortraitImage* m_image = nullptr;
    QWidget* m_placeholder;
    QVBoxLayout* m_column;
    QWidget* m_identity = nullptr;
    CastPortraitActions* m_actions;
    InkLabel* m_drawing;
    EmberButton* m_make;
    EmberButton* m_redraw;
    EmberButton* m_remove;
};
