#pragma once

// Who controls the reader's own character: the reader alone ("player") or
// the reader and the writer together ("shared"). The picker only shows the
// caller's value and reports every press, also of the chip already on; the
// caller stores the choice and passes the new value back. Disabled, it
// reports nothing.

#include <QString>
#include <QWidget>

class InkLabel;
class SelectChip;

class CharacterControlPicker : public QWidget
{
    Q_OBJECT
public:
    CharacterControlPicker(const QString& name, const QString& agency, QWidget* parent = nullptr);

    void setName(const QString& name);
    void setAgency(const QString& agency);

    // "You play Mara. The writer plays everyone else." or, for a blank name,
    // "You play the protagonist. The writer plays everyone else."
    static QString sentence(const QString& name);

    SelectChip* playerChip() const { return m_player; }
    SelectChip* sharedChip() const { return m_shared; }

signals:
    void chosen(const QString& agency);

private:
    InkLabel* m_sentence;
    SelectChip* m_player;
    SelectChip* m_shared;
};
