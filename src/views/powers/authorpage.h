#pragma once

// The frame of every page of the reader-power sheet and of the saved-item
// editor: a scroll pane on the surface colour whose column is at most 640
// wide, centred, with 22 of margin and spacing; and the heading that opens
// most pages (a large serif title over a dim note).

#include "scrollpane.h"

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class AuthorPage : public ScrollPane
{
    Q_OBJECT
public:
    explicit AuthorPage(QWidget* parent = nullptr);

    // The column the page's content goes into, top to bottom.
    QVBoxLayout* column() const { return m_column; }
    void add(QWidget* widget);
    void add(QLayout* layout);
    // While true the sheet ignores Escape and the window's close button.
    virtual bool holdsSheet() const { return false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_column;
};

class AuthorHeading : public QWidget
{
    Q_OBJECT
public:
    AuthorHeading(const QString& title, const QString& note, QWidget* parent = nullptr);
    void setNote(const QString& note);
    QString note() const;
    QString title() const;
    // Where the sheet's bar already names the page, the heading keeps only
    // its note (and shows nothing when it has none).
    void setTitleShown(bool shown);
    bool isTitleShown() const { return m_titleShown; }

private:
    void refreshShown();

    QLabel* m_title;
    QLabel* m_note;
    bool m_titleShown = true;
};

// A page's problem line: plain text in the warning colour, hidden while empty,
// scrolled into view whenever it reports a problem.
class TroubleLine : public QWidget
{
    Q_OBJECT
public:
    explicit TroubleLine(const QString& identifier, QWidget* parent = nullptr);
    void setTrouble(const QString& text);
    QString trouble() const;
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};
