#pragma once

// Sheets over the main window send with the reader's access key, so the
// application closes every one of them when the session ends. A sheet that
// works without a key (signing in, the account in its signed-out form, an
// update notice, saving bytes already fetched) is marked to stay.

class QWidget;

void markKeyless(QWidget* sheet);
bool isKeyless(const QWidget* sheet);
