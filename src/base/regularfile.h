#pragma once

// Reading a file whole without trusting what sits at its path: only a
// regular file is read, the open never waits (a named pipe would block it
// until a writer came), and the read itself stops past the size allowed, so
// a file whose reported size says nothing (a link to /dev/zero reports 0)
// cannot run on.

#include <QByteArray>
#include <QString>
#include <optional>

class RegularFile
{
public:
    enum class Problem { none, cannotOpen, notRegular, tooLarge, unreadable };

    struct Options {
        qint64 maxBytes = 0;
        // Whether a symbolic link at the path itself is followed.
        bool followLinks = true;
        // Whether the bytes must number exactly the size found on opening: a
        // file that changes size while read is being written by someone else.
        bool exactSize = false;
    };

    struct Read {
        std::optional<QByteArray> bytes;
        Problem problem = Problem::none;
        // The system's words for a failure to open or read.
        QString reason;
    };

    static Read read(const QString& path, const Options& options);
};
