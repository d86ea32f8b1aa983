#pragma once

// Test fixture: a voices resource written into a temporary folder and loaded.

#include "drafting/bundledlibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Writes `json` as the voices resource of `dir` and loads it into `library`.
inline void loadVoices(BundledLibrary& library, const QTemporaryDir& dir, const QByteArray& json)
{
    QFile f(dir.filePath(QStringLiteral("public-domain-voices.json")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
    f.close();
    library.load(dir.path());
}

// A resource with the one archetype "herald".
inline const QByteArray heraldVoices =
    R"({"archetypes":[{"id":"herald","name":"Herald","tradition":"Epic","cadence":"rolling"}]})";
