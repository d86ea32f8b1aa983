/*
 * Looks up the fixed wording, colour and raw string of a move's mode. Both switches leave
 * continue_ to the return after them, which also gives any value outside the four a result.
 */
#include "modestyle.h"

ModeStyle ModeStyle::of(Domain::ActionMode mode)
{
    using enum Domain::ActionMode;
    switch (mode) {
    case speak:
        return {QStringLiteral("Speak"), Ink::arcane, QStringLiteral("Your character speaks"),
                QStringLiteral("What do you say?"), QStringLiteral("Say it")};
    case act:
        return {QStringLiteral("Act"), Ink::ember, QStringLiteral("Your character acts"),
                QStringLiteral("What do you do?"), QStringLiteral("Do it")};
    case narrate:
        return {QStringLiteral("Narrate"), Ink::moss, QStringLiteral("Describe what happens"),
                QStringLiteral("What happens next?"), QStringLiteral("Add it")};
    case continue_:
        break;
    }
    // Only here is the prompt worded as optional; the three modes above put a question.
    return {QStringLiteral("Continue"), Ink::proseDim, QStringLiteral("Keep going"),
            QStringLiteral("Optional: say where it should go."), QStringLiteral("Continue")};
}

QList<Domain::ActionMode> ModeStyle::all()
{
    using enum Domain::ActionMode;
    return {speak, act, narrate, continue_};
}

// These strings are kept apart from the displayed words in of(), so rewording a title leaves them
// unchanged.
QString ModeStyle::rawValue(Domain::ActionMode mode)
{
    using enum Domain::ActionMode;
    switch (mode) {
    case speak: return QStringLiteral("speak");
    case act: return QStringLiteral("act");
    case narrate: return QStringLiteral("narrate");
    case continue_: break;
    }
    return QStringLiteral("continue");
}
