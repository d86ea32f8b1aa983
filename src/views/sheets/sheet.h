#pragma once

// A sheet: a window-modal dialog laid over a window or over another sheet
// (story settings over the reader, the voice picker over story settings).
// Every sheet is one of these, so each is dressed the same way: its name and
// title, window modality, the keyless mark for those that work without an
// access key, the one sizing rule and the hairline edge (SheetFrame).
//
// Its content lies in the sheet's own scroll: content taller than the sheet
// (a small window, a sheet made as small as it goes) scrolls inside the
// sheet's edge and is never cut off at its lower edge, so nothing of the
// layer beneath reads as part of it. Content that fits, or that scrolls by
// itself, looks as it would without it.
//
// It is a dialog of its window, drawn as part of it: transient for that
// window and modal to it, with no frame, title bar or buttons of the window
// manager's, centred over the window's page and moving with the window, as
// a sheet stacked over another is (it centres over the same window). While it
// is up, the window or sheet beneath it is dimmed. A sheet with no window is
// an ordinary dialog, closed but never minimised or maximised.
//
// Closed, it gives the keyboard back to the control it was opened from, also
// when that control is hidden or made again as the screen beneath redraws on
// its closing (see FocusReturn in the source).

#include "sheets/sheetframe.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

class QVBoxLayout;
class ScrollPane;

struct SheetArgs {
    QString identifier; // its objectName, when given
    QString title;      // its window title, when given
    // Applied at once; none leaves it to the caller (applySheetFrame).
    std::optional<SheetFrame> frame;
    // Stays open when the session ends (markKeyless).
    bool keyless = false;
};

class Sheet : public QDialog
{
    Q_OBJECT
public:
    explicit Sheet(SheetArgs args, QWidget* parent = nullptr);
    ~Sheet() override;

    // The widget the content goes in, inside the sheet's own scroll. It has
    // no layout until the caller gives it one, or calls setContent().
    QWidget* body() const { return m_body; }
    // Puts `content` alone in the body, edge to edge.
    void setContent(QWidget* content);
    ScrollPane* scroll() const { return m_scroll; }
    // The dimming laid over the window beneath while the sheet is shown; null otherwise.
    QWidget* scrim() const { return m_scrim; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* ownWindow() const;
    // Moves the sheet to its place over its window.
    void place();

    QPointer<QWidget> m_scrim;
    // The window it is placed over, followed while it is shown.
    QPointer<QWidget> m_over;
    // The control of the window beneath that had the keyboard when the sheet showed.
    QPointer<QWidget> m_opener;
    QString m_openerName;
    QWidget* m_body;
    ScrollPane* m_scroll;
};
