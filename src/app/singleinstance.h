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

#include "clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 64 * 1024;
        int maxLines = 16;
        qint64 maxMs = 2000;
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
    // stale socket file is removed only after a connect failed, and a listen
    // that finds the address taken tries one more connect.
    Claim claim(const QString& path, const QList<QUrl>& urls);
    // Where it listens; empty when it does not.
    QString serverPath() const;

signals:
    // A message from another launch (possibly without links).
    void received(const QList<QUrl>& urls);

private:
    bool listen(const QString& path);
    void accept();
    void take(QLocalSocket* peer);

    Clock& m_clock;
    Limits m_limits;
    QLocalServer* m_server = nullptr;
};
