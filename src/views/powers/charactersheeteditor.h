#pragma once

// The form of one tabletop character sheet: name, a short description, and
// three lists of rows (attributes, resources, belongings) that can be added
// to and removed from. It edits its own copy of the sheet and reports every
// edit at once; it sends nothing and has no save of its own.
//
// A row is its position in its list: after a removal every later row, with
// its names, moves one position down. Numbers are shown in the reader's
// locale and stored as soon as the typed text reads as a whole number; text
// that does not (letters, a number too large for the sheet) stores nothing,
// leaves the number from before the edit stored and shows the field invalid
// until it is corrected or left.

#include "gamestate.h"

#include <QLineEdit>
#include <QLocale>
#include <QWidget>
#include <functional>
#include <optional>

class InkField;
class QVBoxLayout;

class CharacterSheetEditor : public QWidget
{
    Q_OBJECT
public:
    explicit CharacterSheetEditor(Domain::CharacterSheet sheet, QWidget* parent = nullptr);

    const Domain::CharacterSheet& sheet() const { return m_sheet; }
    // A change from outside (a reload, the saved state moving): shown as given.
    void setSheet(Domain::CharacterSheet sheet);

    // The typed text as a whole number in `locale`; none when it is not one.
    static std::optional<qint64> parseNumber(const QString& text, const QLocale& locale = QLocale());
    // The problem a numeric field shows, or "" while it holds a number (or is still being begun).
    static QString fieldProblem(const QLineEdit* field) { return field->property(invalidProperty).toString(); }

    void addAttribute();
    void addResource();
    void addBelonging();
    // A position no longer in the list changes nothing.
    void removeAttribute(int position);
    void removeResource(int position);
    void removeBelonging(int position);

signals:
    void sheetChanged(const Domain::CharacterSheet& sheet);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void commit();
    QLineEdit* textField(const QString& placeholder, const QString& identifier, const QString& value,
                         std::function<void(const QString&)> store);
    // `read` gives the stored number (none once the row is gone), `store` keeps a new one.
    QLineEdit* numberField(const QString& placeholder, const QString& identifier,
                           std::function<std::optional<qint64>()> read, std::function<void(qint64)> store);
    static void markInvalid(QLineEdit* field, const QString& problem);
    static constexpr const char* invalidProperty = "sheet.problem";

    Domain::CharacterSheet m_sheet;
    InkField* m_name;
    InkField* m_description;
    QVBoxLayout* m_attributes;
    QVBoxLayout* m_resources;
    QVBoxLayout* m_belongings;
};
