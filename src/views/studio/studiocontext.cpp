#include "studio/studiocontext.h"

#include "storystore.h"
#include "studiofield.h"

void showText(StudioField* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void followFieldState(StudioField* field, HostAPI::DraftField which, const StudioContext& context)
{
    const bool locked = context.draft->locked().count(which) > 0;
    const bool busy = context.store->draftingFields().contains(wire::rawValue(which));
    field->setState(locked, busy, true);
}
