/*
 * Compiles the settings and cast request codecs once for all users.
 */
#include "settingscontracts.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::UpdateSettingsRequest>;
template struct wire::Codec<HostAPI::UpdateCastRequest>;
