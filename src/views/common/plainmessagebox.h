#pragma once

// A message box whose title, text and informative text are always shown as
// plain text, however much they look like markup. (Qt leaves the informative
// label rich-text capable even when the box's text format is plain.)

#include <QMessageBox>

#include <functional>

QMessageBox* plainMessageBox(QMessageBox::Icon icon, const QString& text, const QString& informativeText,
                             QWidget* parent);
// Makes a box's informative label plain too, after its informative text was set.
void keepPlain(QMessageBox* box);

// "Close without saving?" over an editor's unsaved text, window-modal and
// opened at once: "Close" (object name "<identifier>.confirm") runs `close`;
// "Keep Editing" ("<identifier>.keep") is the default and Escape's answer.
// The box ("<identifier>.question") goes when answered.
QMessageBox* askCloseWithoutSaving(QWidget* parent, const QString& identifier, const QString& title,
                                   std::function<void()> close);
