#pragma once

// One edit of the story memory, handed from the memory view to its editor:
// the memory as read when the edit began (its document is the base of a
// section's splice and its revision goes with the save), the section's
// lines (none: the whole document), the starting text and the key under
// which the editor keeps its recovery copy.

#include "helperthread.h"
#include "inspector/memorysection.h"

#include <QString>
#include <QUuid>
#include <optional>

struct MemoryEdit {
    QUuid id = QUuid::createUuid();
    // "Story memory" for the whole document, else the section's title.
    QString title;
    HostAPI::StoryMemoryResponse snapshot;
    std::optional<SectionLines> range;
    QString text;
    // "memory:whole", or the section's key, unique among the sections shown.
    QString recoveryKey;
};
