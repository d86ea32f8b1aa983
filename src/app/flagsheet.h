#pragma once

// A window-modal sheet that follows a two-way flag: made and opened when the
// flag turns true, closed when it turns false; however the sheet closes, the
// flag is cleared and the dialog deleted. Opened with open(), never exec(): a
// nested event loop would resume suspended work inside it.

#include "sheets/sheetframe.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

class FlagSheet final : public QObject {
    Q_OBJECT
public:
    struct Args {
        QString objectName = {};
        // Its window title, the name assistive technology reads for it.
        QString title = {};
        std::function<bool()> isShown = {};
        std::function<void(bool)> setShown = {};
        // The sheet's content, made with the dialog as its parent.
        std::function<QWidget*(QWidget* dialog)> content = {};
        // None: the content sizes the sheet itself.
        std::function<std::optional<SheetFrame>()> frame = {};
        // After the sheet has closed and the flag is cleared.
        std::function<void()> closed = {};
        // The sheet works without an access key and stays when the session ends.
        bool keyless = false;
    };

    FlagSheet(QWidget* host, Args args);

    // Follows the flag: call on its change signal.
    void follow();
    QDialog* dialog() const { return m_dialog; }

private:
    void present();

    QPointer<QWidget> m_host;
    Args m_args;
    QPointer<QDialog> m_dialog;
};
