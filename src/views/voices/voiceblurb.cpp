/*
 * Takes the first text that is not empty, from most to least specific.
 */
#include "voices/voiceblurb.h"

QString voiceBlurb(const Domain::SpokenVoice& voice)
{
    if (const QString line = voice.tagline(); !line.isEmpty())
        return line;
    if (!voice.description.isEmpty())
        return voice.description;
    return voice.soundsLike();
}
