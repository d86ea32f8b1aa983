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
// It is a dialog of its window, drawn inside it: while it is shown it lies
// in a layer over the window's page (SheetLayer), with no frame, title bar or
// buttons of the window manager's, centred over the page and moving with the
// window because it is part of it. The layer dims the page (and a sheet
// stacked beneath) and takes its clicks; a sheet taller or wider than the
// window scrolls within the layer. The keyboard stays in the sheet on top:
// Tab and Shift+Tab go round its own controls, the window's menu bar and
// shortcuts do nothing meanwhile, and Escape puts it away. Assistive
// technology reads it as a dialog named by its title. Closed, it goes back to
// being a hidden dialog of the widget it was made with. A sheet with no
// window is an ordinary dialog, closed but never minimised or maximised.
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
    // The layer it lies in over its window while it is shown, which dims
    // what is beneath; null otherwise.
    QWidget* scrim() const;
    // The widget it was made over (its parent while it is not shown).
    QWidget* origin() const;
    // The innermost sheet `widget` lies in (or is); null when none.
    static Sheet* holding(QWidget* widget);
    // The sheet shown on top over `window`'s page; null when none is up.
    static Sheet* topOver(const QWidget* window);

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Into its window's layer as it shows, and back out as it is put away.
    void enterLayer();
    void leaveLayer();
    // Gives the keyboard to the control it starts in.
    void takeKeyboard(QWidget* start);
    // Brings the keyboard back inside when it strays to the page beneath.
    void keepKeyboard(QWidget* now);
    // After its window activates, gives the keyboard back to the control
    // the sheet had it in, where Qt's activation handed it elsewhere.
    void watchActivation();
    // The sheet's title is the name assistive technology reads.
    void nameByTitle();

    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_origin;
    QMetaObject::Connection m_originGone;
    QMetaObject::Connection m_focusWatch;
    QString m_titleName;
    // The minimum it was given; where none was, its content's, as for a window.
    QSize m_givenMinimum;
    // The control of the window beneath that had the keyboard when the sheet showed.
    QPointer<QWidget> m_opener;
    QString m_openerName;
    // The control it was asked to start in, then wherever the reader or its
    // content moved the keyboard inside it: where it gives the keyboard back
    // when it strays, or when Qt hands it elsewhere as the window activates.
    QPointer<QWidget> m_start;
    bool m_placing = false;
    // Watches its window's activation until the turn of the loop after it.
    QPointer<QObject> m_activation;
    QWidget* m_body;
    ScrollPane* m_scroll;
};
