#include "media/audioplayer.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <mutex>

namespace {

AudioPlayerMaker* g_audioPlayerMaker = nullptr;
std::once_flag g_audioModuleOpened;

void openAudioModule()
{
    // Where the build that made this program made it (so a build never runs
    // an older installed copy), else where it is installed.
    QString why;
    for (const char* path : {QUILLMERE_AUDIO_MODULE_BUILT, QUILLMERE_AUDIO_MODULE_INSTALLED}) {
        QPluginLoader loader(QString::fromUtf8(path));
        // Kept open for the rest of the run: its players may be anywhere.
        if (auto* maker = qobject_cast<AudioPlayerMaker*>(loader.instance())) {
            g_audioPlayerMaker = maker;
            return;
        }
        why = loader.errorString();
    }
    qWarning("The audio module could not be opened: %s", qPrintable(why));
}

} // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::make()
{
    std::call_once(g_audioModuleOpened, openAudioModule);
    return g_audioPlayerMaker ? g_audioPlayerMaker->makePlayer() : nullptr;
}
