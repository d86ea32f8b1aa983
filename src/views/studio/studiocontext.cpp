/*
 * Carries the draft's and the store's state into studio fields, writing a text only when it
 * differs and working out the hold and busy flags afresh on each call.
 */
#include "studio/studiocontext.h"

#include "storystore.h"
#include "studiofield.h"
#include "studio/studiotokens.h"

void showText(StudioField* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void followFieldState(StudioField* field, HostAPI::DraftField which, const StudioContext& context)
{
    const bool locked = context.draft->locked().count(which) > 0;
    // The store knows busy fields by raw name, not by enum value.
    const bool busy = context.store->draftingFields().contains(wire::rawValue(which));
    field->setState(locked, busy, true);
}

void followFieldState(StudioTokens* tokens, HostAPI::DraftField which, const StudioContext& context)
{
    tokens->setState(context.draft->locked().count(which) > 0,
                     context.store->draftingFields().contains(wire::rawValue(which)));
}
