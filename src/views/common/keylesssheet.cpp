/*
 * Stores the keyless mark as a dynamic widget property; a null or unmarked sheet reads as not
 * keyless.
 */
#include "common/keylesssheet.h"

#include <QVariant>
#include <QWidget>

namespace {
const char* const keylessProperty = "quillmereKeyless";
}

void markKeyless(QWidget* sheet)
{
    if (sheet)
        sheet->setProperty(keylessProperty, true);
}

bool isKeyless(const QWidget* sheet)
{
    return sheet && sheet->property(keylessProperty).toBool();
}
