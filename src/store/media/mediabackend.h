#pragma once

// Which Qt Multimedia backend plays the narrator's audio. The backend is
// fixed at the first use of Qt Multimedia, so the application chooses before
// anything else touches it.
//
// FFmpeg, unless the environment already names a backend: GStreamer's player
// crashes on construction where only its core elements are installed, while
// FFmpeg reads MPEG audio from memory without further plug-ins.

#include <QByteArray>

namespace Store {

// Sets QT_MEDIA_BACKEND to "ffmpeg" unless it is set already; the backend in effect.
QByteArray chooseMediaBackend();

} // namespace Store
