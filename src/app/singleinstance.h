#pragma once

// One running application per user. A second launch hands its links to the
// running one over a local socket in the user's private runtime folder and
// ends; the running one takes them as if they were its own and comes to the
// front. The socket is the user's only and never lives in a shared folder
// (where another user could listen first and receive sign-in links). With no
// runtime folder every launch runs on its own.
//
// A message is the links one per line, ended by the sender closing the
// connection. A message over 64 KiB, with more than 16 lines, not UTF-8 or
// not finished within 2 seconds is dropped whole; each line is read like a
// command-line argument.
//
// A flood of connections cannot end it: it reads at most a few senders at
// once and closes any beyond them unread, it keeps listening whatever an
// accept fails with (out of file descriptors, it waits a moment and tries
// again), and its socket file stays until it closes (as its window closes)
// or ends. A launch removes a socket file only when nobody listens there.

#include "clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 64 * 1024;
        int maxLines = 16;
        qint64 maxMs = 2000;
        // Senders read at once; a connection beyond them is closed unread.
        int maxPeers = 8;
        // The pause after an accept that failed for want of resources.
        qint64 retryMs = 250;
    };
    enum class Claim { forwarded, listening, alone };

    // "<runtime folder>/quillmere.socket"; empty when there is no runtime folder.
    static QString socketPath();
    // Hands `urls` to the instance listening at `path`; true when one took them.
    // Blocks for at most `waitMs` per step; runs before the application exists.
    static bool forward(const QString& path, const QList<QUrl>& urls, int waitMs = 2000);
    // The lines of a message, or none when it is past a limit or not text.
    static std::optional<QList<QUrl>> parse(const QByteArray& message, const Limits& limits);
    static std::optional<QList<QUrl>> parse(const QByteArray& message);

    explicit SingleInstance(Clock& clock, QObject* parent = nullptr);
    SingleInstance(Clock& clock, Limits limits, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Forwards to a running instance, or becomes the one that listens: a
    // stale socket file is removed only after a connect found nobody
    // listening, and a listen that finds the address taken tries one more
    // connect. When someone listens but does not take the links (it is
    // flooded), this launch runs alone and leaves the socket to it.
    Claim claim(const QString& path, const QList<QUrl>& urls);
    // Where it listens; empty when it does not.
    QString serverPath() const;
    // Stops taking launches: the socket closes and its file goes, so that
    // a launch from now on runs on its own. A quitting instance calls it as
    // its window closes: it may take a while yet to end (a keyring write
    // on its way), and links handed to it then would reach no window.
    void close();
    // Senders being read now.
    int peerCount() const { return m_peers; }

signals:
    // A message from another launch (possibly without links).
    void received(const QList<QUrl>& urls);

private:
    enum class Handed { taken, nobodyListens, notTaken };
    enum class Listened { listening, addressInUse, failed };
    static Handed hand(const QString& path, const QList<QUrl>& urls, int waitMs);
    Listened listen(const QString& path);
    void stopListening();
    void accept();
    void pauseAccepting();
    void take(QLocalSocket* peer);

    Clock& m_clock;
    Limits m_limits;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_path;
    // The socket file it made, told apart from one that replaced it.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_peers = 0;
    ClockTimer m_retry;
};
