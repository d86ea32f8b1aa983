#pragma once

// The reader-power sheet's content: a header with Back, the top page's title
// and "Done", over a stack of pages. The first page is the target's screen;
// pages push other screens on top (each push builds a fresh page) and Back
// pops and deletes the top one. "Done" closes the whole sheet from any depth.

#include "powers/powerscontext.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;

class ReaderPowersView : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        // The store, the target's passage and the choose-path callback; the
        // view fills in `push` and hands `leave` on as given.
        PowersContext context = {};
        ReaderPowerScreen screen = ReaderPowerScreen::shape;
    };
    explicit ReaderPowersView(Args args, QWidget* parent = nullptr);

    static QString title(ReaderPowerScreen screen);

    void push(ReaderPowerScreen screen);
    void pop();
    int depth() const;
    QWidget* topPage() const;
    // The page on top is busy with something the reader must not walk away
    // from by Escape or the window's close button ("Done" still closes).
    bool holdsSheet() const;
    ReaderPowerScreen topScreen() const { return m_screens.last(); }
    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* doneButton() const { return m_done; }
    QLabel* titleLabel() const { return m_title; }

private:
    QWidget* makePage(ReaderPowerScreen screen);
    void followTop();

    PowersContext m_context;
    QList<ReaderPowerScreen> m_screens;
    QStackedWidget* m_stack;
    QAbstractButton* m_back;
    QLabel* m_title;
    QAbstractButton* m_done;
};
