#pragma once

// A text field that has the keyboard keeps its own editing keys. A window
// shortcut on one of them (Ctrl+Backspace, say, for a command of the window)
// would otherwise take the key from the field: the reader deleting a word
// would be asked something else entirely. With the rule installed, the
// field's editing keys (deleting a word or line, undo and redo, cut, copy
// and paste, moving and selecting by word, line or document) reach the
// field; the same shortcut works wherever no text field has the focus.

class QApplication;

namespace EditingKeys {

// Installs the rule on `app` (Kit::install calls it); again does nothing.
void keepInTextFields(QApplication& app);

} // namespace EditingKeys
