#pragma once

// The kit's dialog: a question or an alert (a QMessageBox) dressed so it reads
// as a dialog above whatever sheet it asks over: the raised surface with a lit
// hairline edge, the title heavier than the message under it, the kit's symbol
// in the tint of what it asks (danger when it offers a destructive action,
// info otherwise) and every destructive button marked as destructive. A
// screen reader meets it by its words: its symbol only draws. The
// Theme dresses every message box as it is shown, so no screen can forget.

class QAbstractButton;
class QMessageBox;

namespace DialogDress {

void dress(QMessageBox* box);
// Marks a button as destructive: drawn in the danger tint wherever it stands.
void markDestructive(QAbstractButton* button);
bool isDestructive(const QAbstractButton* button);

} // namespace DialogDress
