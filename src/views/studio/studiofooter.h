#pragma once

// The fixed bar at the foot of the studio: "Cancel", the first answer still
// missing (pressing it moves the focus there) or the model of the last fill,
// and "Begin", enabled once every required answer is given.

#include <QWidget>

class EmberButton;
class InkLabel;
class QPushButton;
class StoryDraft;
class StoryStore;

class StudioFooter final : public QWidget {
    Q_OBJECT
public:
    StudioFooter(StoryStore& store, StoryDraft& draft, QWidget* parent = nullptr);

    EmberButton* cancelButton() const { return m_cancel; }
    EmberButton* beginButton() const { return m_begin; }
    QPushButton* messageButton() const { return m_message; }
    InkLabel* modelLabel() const { return m_model; }

signals:
    void cancelRequested();
    void focusRequested();
    void beginRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Shows the message cut at its tail to the width it has.
    void fitMessage();

    StoryStore& m_store;
    StoryDraft& m_draft;
    EmberButton* m_cancel;
    QWidget* m_slot;
    QPushButton* m_message;
    InkLabel* m_model;
    EmberButton* m_begin;
    QString m_messageText;
};
