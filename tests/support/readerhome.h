#pragma once

// A home folder of the reader's own for one test: HOME (and the settings
// folder under it) point into a fresh temporary folder while this lives, and
// back where they were after. For what follows the reader's folders (where a
// file chooser opens), never the folder the tests were started from.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

class ReaderHome {
public:
    ReaderHome() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_folder.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_folder.path()).filePath(QStringLiteral(".config")).toUtf8());
    }
    ~ReaderHome()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }
    ReaderHome(const ReaderHome&) = delete;
    ReaderHome& operator=(const ReaderHome&) = delete;

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QByteArray m_home;
    QByteArray m_config;
};

} // namespace testsupport
