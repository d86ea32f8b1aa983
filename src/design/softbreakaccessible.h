#pragma once

// What assistive technology reads of the kit's long-text editors and views
// (GrowingTextEdit, PlainTextEditor, LongText, and ProseView: a passage's
// prose and the move above it): the text as the
// reader wrote it, and its lines as drawn. A paragraph longer than
// SoftBreaks::longest is held as several blocks, and Qt's own reading gives a
// line break at each break, where the reader's text has a space; here each
// break is read as what it stands for (a break between two characters as
// nothing). Offsets are positions in that text. A line is a line as drawn,
// as Qt's own text edit reads it, not the whole paragraph.
// Edits made through it (an assistive tool typing or deleting) go through the
// editor, so its keeper breaks a paragraph that grows too long.

class SoftBreakAccessible {
public:
    // Offers it for those editors from now on; again does nothing.
    static void install();
};
