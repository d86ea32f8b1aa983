/*
 * Opens the path once, checks and reads through that one descriptor, and returns either the whole
 * content or a Problem with no bytes. The descriptor is closed by hand on each early return until
 * QFile takes it over; from then on AutoCloseHandle closes it when `file` goes out of scope.
 */
#include "regularfile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An error of 0 leaves the reason empty, for refusals that have no system error behind them.
RegularFile::Read failed(RegularFile::Problem problem, int error = 0)
{
    return {.bytes = std::nullopt,
            .problem = problem,
            .reason = error ? qt_error_string(error) : QString()};
}

} // namespace

RegularFile::Read RegularFile::read(const QString& path, const Options& options)
{
    const QByteArray name = QFile::encodeName(path);
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (!options.followLinks)
        flags |= O_NOFOLLOW;
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    // Under O_NOFOLLOW a link at the path fails with ELOOP, so it counts as not regular.
    if (fd < 0)
        return failed(errno == ELOOP && !options.followLinks ? Problem::notRegular
                                                             : Problem::cannotOpen,
                      errno);
    // The checks are made on what was opened, not on the name.
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return failed(Problem::notRegular);
    }
    if (status.st_size > options.maxBytes) {
        ::close(fd);
        return failed(Problem::tooLarge);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(Problem::unreadable);
    }
    // One byte past what may be read tells a file that runs on.
    QByteArray bytes;
    // Reserved after the size check, so the reservation never exceeds maxBytes.
    bytes.reserve(qsizetype(status.st_size));
    char chunk[64 * 1024];
    while (bytes.size() <= options.maxBytes) {
        // With maxBytes 10 and 8 bytes read, this asks for 3; an eleventh byte ends the loop as
        // too large.
        const qint64 want =
            std::min<qint64>(qint64(sizeof chunk), options.maxBytes + 1 - bytes.size());
        const qint64 got = file.read(chunk, want);
        if (got < 0)
            return {.bytes = std::nullopt,
                    .problem = Problem::unreadable,
                    .reason = file.errorString()};
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    if (bytes.size() > options.maxBytes)
        return failed(Problem::tooLarge);
    if (options.exactSize && bytes.size() != status.st_size)
        return failed(Problem::unreadable);
    return {.bytes = std::move(bytes), .problem = Problem::none, .reason = {}};
}
