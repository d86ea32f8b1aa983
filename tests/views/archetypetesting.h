#pragma once

// A voice library of the test's own, read through BundledLibrary::load from a
// temporary folder, so that names, traditions and details are known exactly.

#include "drafting/bundledlibrary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace archetypetesting {

struct Entry {
    QString id;
    QString name;
    QString tradition;
    QStringList samples = {};
    QString cadence = {};
    QString diction = {};
    QString conflictStyle = {};
    QStringList basis = {};
};

// Herald (Epic), Pale Heir and Crypt Keeper (Gothic), Consulting Wit (Detective,
// id "x-ledger"), Quiet One (a tradition of spaces: "Other"), Blank (Fable,
// nothing to show in its details).
inline QList<Entry> standardEntries()
{
    return {
        {.id = QStringLiteral("epic-herald"),
         .name = QStringLiteral("Herald"),
         .tradition = QStringLiteral("Epic poetry"),
         .samples = {QStringLiteral("Sit, stranger."), QStringLiteral("The sea remembers.")},
         .cadence = QStringLiteral("long rolling sentences"),
         .conflictStyle = QStringLiteral("states a challenge openly")},
        {.id = QStringLiteral("gothic-heir"),
         .name = QStringLiteral("Pale Heir"),
         .tradition = QStringLiteral("Gothic novel"),
         .samples = {QStringLiteral("The house listens.")},
         .cadence = QStringLiteral("slow"),
         .diction = QStringLiteral("ornate"),
         .conflictStyle = QStringLiteral("withdraws"),
         .basis = {QStringLiteral("Walpole"), QStringLiteral("Radcliffe")}},
        {.id = QStringLiteral("gothic-keeper"),
         .name = QStringLiteral("Crypt Keeper"),
         .tradition = QStringLiteral("  Gothic  tale"),
         .cadence = QStringLiteral("halting")},
        {.id = QStringLiteral("x-ledger"),
         .name = QStringLiteral("Consulting Wit"),
         .tradition = QStringLiteral("Detective fiction")},
        {.id = QStringLiteral("quiet-one"), .name = QStringLiteral("Quiet One"), .tradition = QStringLiteral("   ")},
        {.id = QStringLiteral("blank"), .name = QStringLiteral("Blank"), .tradition = QStringLiteral("Fable")},
    };
}

// Writes the entries as the bundled voices file in a folder of its own and
// loads them into `library`; no entries leave the library empty.
class LibraryFolder {
public:
    explicit LibraryFolder(BundledLibrary& library, const QList<Entry>& entries = standardEntries())
    {
        QJsonArray archetypes;
        for (const Entry& e : entries) {
            archetypes.append(QJsonObject{{"id", e.id},
                                          {"name", e.name},
                                          {"tradition", e.tradition},
                                          {"publicDomainBasis", QJsonArray::fromStringList(e.basis)},
                                          {"cadence", e.cadence},
                                          {"diction", e.diction},
                                          {"conflictStyle", e.conflictStyle},
                                          {"humor", QStringLiteral("unseen in the row")},
                                          {"inventedSampleLines", QJsonArray::fromStringList(e.samples)}});
        }
        if (!entries.isEmpty()) {
            QFile file(m_dir.filePath(QStringLiteral("public-domain-voices.json")));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("Cannot write the test's voice library.");
            file.write(QJsonDocument(QJsonObject{{"version", 1}, {"archetypes", archetypes}}).toJson());
        }
        library.load(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace archetypetesting
