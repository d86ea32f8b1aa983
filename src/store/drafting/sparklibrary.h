#pragma once

// Story ideas for the new-story studio: the reader's saved ideas, the ideas
// offered by the chosen world (ten built-in ones until a world offers its
// own) and the ids the reader hid. Saved ideas and hidden ids persist in the
// injected settings under "sparks.personal" and "sparks.hidden".
//
// Once told whose they are (`setReader`), saved ideas are kept per reader,
// under "sparks.personal." and a digest of the reader's draft identity, so
// no account sees or deletes another's. Ideas saved under the device-wide
// key before that go to the first signed-in reader, and to no other.

#include "wirefields.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QSettings;

struct Spark {
    QString id;
    QString premise;  // trimmed
    bool isPersonal = false;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("id", &Spark::id), wire::required("premise", &Spark::premise),
                          wire::required("isPersonal", &Spark::isPersonal)};
    }
    friend bool operator==(const Spark& a, const Spark& b) = default;
};

class SparkLibrary final : public QObject {
    Q_OBJECT
public:
    // `defaults` must outlive the library.
    explicit SparkLibrary(QSettings& defaults, QObject* parent = nullptr);

    static QList<Spark> builtIn();

    // The reader whose saved ideas are shown and kept from now on: their
    // draft identity, and whether a key is held (only a signed-in reader
    // takes over the ideas saved before ideas were kept per reader). With
    // `sameKey`, the key did not change: the reader is the one set before,
    // now known by another identity, and their ideas move along.
    void setReader(const QString& identity, bool signedIn, bool sameKey = false);
    // The settings key of one reader's saved ideas.
    static QString personalKeyOf(const QString& identity);

    const QList<Spark>& personal() const { return m_personal; }
    const QSet<QString>& hidden() const { return m_hidden; }
    const QList<Spark>& offered() const { return m_offered; }

    // Replaces the offered ideas with the non-blank premises of `world`; an
    // offer with none keeps the current ones.
    void offer(const QStringList& premises, const QString& world);
    // Adds the trimmed premise as the newest personal idea; false when it is
    // blank or already an idea (hidden ones included).
    bool save(const QString& premise);
    bool contains(const QString& premise) const;
    // Deletes a personal idea; hides any other.
    void hide(const Spark& spark);
    void hideAll();
    void restoreAll();

    // Personal ideas (newest first) then offered ones, without the hidden.
    QList<Spark> visible() const;
    // There are ideas, and all of them are hidden.
    bool isFullyHidden() const;

signals:
    void personalChanged();
    void hiddenChanged();
    void offeredChanged();

private:
    void setPersonal(const QList<Spark>& personal);
    void setHidden(const QSet<QString>& hidden);
    void setOffered(const QList<Spark>& offered);
    void persistPersonal();
    void persistHidden();
    bool holdsPremise(const QString& trimmedPremise) const;

    QList<Spark> m_personal;
    QSet<QString> m_hidden;
    QList<Spark> m_offered;
    QSettings& m_defaults;
    // Where the saved ideas are kept: the device-wide key until a reader is set.
    QString m_personalKey;
};
