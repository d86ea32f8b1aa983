#pragma once

// What a passage's control row asks of the reading screen, which owns the
// answers: the passage tools for a turn (the reader-power sheet) and the
// passage editor for the version shown. One per column, handed to its rows.

#include <QObject>
#include <QString>

// The version opened in the passage editor: its id (the editor's identity),
// the turn's sequence for the title, and its text as it stood when opened.
struct PassageEdit {
    QString variantID;
    qint64 sequence = 0;
    QString quillmere;
    friend bool operator==(const PassageEdit&, const PassageEdit&) = default;
};

class PassageActions : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void shapeRequested(const QString& turnID);
    void editRequested(const PassageEdit& edit);
};
