/*
 * Builds a pasteboard whose function queries the clipboard afresh on each call, so creating it
 * reads nothing.
 */
#include "studio/plaintextpasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

PlainTextPasteboard PlainTextPasteboard::system()
{
    return {[] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasText())
            return QStringList();
        return QStringList{data->text()};
    }};
}
