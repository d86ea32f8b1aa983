#pragma once

// The layer a sheet lies in over its window's page while it is shown: it
// covers the page, dims it with the scrim's veil and takes its clicks and
// wheel turns, so nothing beneath answers while the sheet is up. The sheet
// lies centred in it. A sheet that can be made narrower is fitted to a page
// narrower than it (a small window), as a window manager fits a dialog to the
// screen, down to its minimum, and grows back to the width it asked for as
// the page does; a sheet still wider or taller than the page scrolls within
// the layer, so every control of it can still be reached. A
// sheet stacked over another gets a layer of its own above the first one's,
// which dims the sheet beneath as well.

#include <QPointer>
#include <QScrollArea>

class SheetLayer final : public QScrollArea
{
public:
    explicit SheetLayer(QWidget* host);

    // Puts `sheet` in the layer and keeps it centred as either changes its size.
    void hold(QWidget* sheet);
    QWidget* stage() const { return m_stage; }

    // The page a sheet opened over `origin` lies over: the central page of
    // a main window (its menu bar stays out of the layer), else its window.
    static QWidget* hostFor(QWidget* origin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Centres the sheet, or lets the layer scroll where it does not fit.
    void relayout();
    // Keeps the layers over the page above controls the page makes later, in the order they came.
    void restack();

    QWidget* m_stage;
    // The order layers came in, which is their order over the page.
    quint64 m_serial = 0;
    QPointer<QWidget> m_sheet;
    // The size the sheet asked for, and the one the layer last fitted it to.
    QSize m_wanted;
    QSize m_fitted;
    bool m_relaying = false;
};
