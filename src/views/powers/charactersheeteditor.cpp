/*
 * Edits a private copy of a character sheet through fields whose handlers write straight into that
 * copy and then emit the whole sheet. Typing changes a value in place and leaves the widgets
 * alone, while adding or removing an entry, or taking a new sheet from outside, rebuilds every row
 * from the copy. Row handlers hold a position, not a reference, so they look their entry up afresh
 * each time and depend on the rebuild to keep positions and rows in step. Number fields add a
 * layer of their own: they parse, mark problems, and fall back to the value from before the edit.
 */
#include "powers/charactersheeteditor.h"

#include "inklabel.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "kit.h"
#include "pastedtext.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "tint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// Empties a row layout for the next render. Taking an item out of a layout hands its ownership to
// the caller, and deleting the item does not delete the widget it manages, so the two are disposed
// of separately.
void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so the next rows' names are the only ones.
            w->hide();
            w->setParent(nullptr);
            // Deferred because the click on a row's own remove button can lead here: that button
            // is still emitting its signal and must outlive the call.
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Rows are widgets; a stray layout is only dropped.
            delete inner;
            // A nested layout is its own layout item, so it has just been deleted and must not
            // reach the delete below.
            continue;
        }
        delete item;
    }
}

QWidget* rowWidget(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return row;
}

// A row's entry in the kit's field: the sunken rounded box, the kit's type
// and its muted prompt, the focus ring around the box.
QWidget* boxed(QLineEdit* field)
{
    // Field and box are both created without a parent; the layouts they are put in adopt them.
    // markInvalid() later finds the box as the field's parent widget, so nothing may be placed
    // between the two.
    auto* box = new FieldBox;
    box->holdOneLine();
    const QFont font = Fonts::ui(TypeScale::emphasis);
    dressEntry(field, font);
    // The prompt moves from the line edit to the overlay. It is read before the placeholder is
    // cleared, and clearing it keeps the prompt from being drawn twice.
    const QString prompt = field->placeholderText();
    field->setPlaceholderText(QString());
    box->row()->addWidget(field);
    auto* overlay = new PromptOverlay(field, prompt, font, false, 1);
    overlay->setEmpty(field->text().isEmpty());
    // Listens to textChanged rather than textEdited, so the prompt also follows text set by code.
    QObject::connect(field, &QLineEdit::textChanged, overlay,
                     [overlay](const QString& text) { overlay->setEmpty(text.isEmpty()); });
    return box;
}

// Guards the row handlers, whose captured position may lie past the end once the list has shrunk.
template <class List> bool inside(const List& list, int position)
{
    return position >= 0 && position < list.size();
}

} // namespace

CharacterSheetEditor::CharacterSheetEditor(Domain::CharacterSheet sheet, QWidget* parent)
    : QWidget(parent), m_sheet(std::move(sheet))
{
    setObjectName(QStringLiteral("sheet.editor"));
    setFont(Fonts::ui(TypeScale::emphasis));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::block);

    m_name = new InkField(QStringLiteral("Name"), QString(), std::nullopt, QStringLiteral("sheet.name"));
    m_description = new InkField(QStringLiteral("About this character"), QString(), LineRange{2, 4},
                                 QStringLiteral("sheet.description"));
    column->addWidget(m_name);
    column->addWidget(m_description);
    connect(m_name, &InkField::textChanged, this, [this](const QString& text) {
        // render() sets this field from the sheet, which fires the same signal. The text then
        // equals the stored name, so a sheet shown from outside is not reported back as an edit.
        if (m_sheet.name == text)
            return;
        m_sheet.name = text;
        commit();
    });
    connect(m_description, &InkField::textChanged, this, [this](const QString& text) {
        if (m_sheet.description == text)
            return;
        m_sheet.description = text;
        commit();
    });

    struct Family {
        const char* heading;
        const char* add;
        const char* identifier;
        // Holds the address of the member that will point to this family's row layout, so the loop
        // below can fill in m_attributes, m_resources and m_belongings by one path.
        QVBoxLayout** rows;
        void (CharacterSheetEditor::*adder)();
    };
    const Family families[] = {
        {"Attributes", "Add attribute", "sheet.attribute.add", &m_attributes, &CharacterSheetEditor::addAttribute},
        {"Resources", "Add resource", "sheet.resource.add", &m_resources, &CharacterSheetEditor::addResource},
        {"Belongings", "Add belonging", "sheet.item.add", &m_belongings, &CharacterSheetEditor::addBelonging},
    };
    bool first = true;
    for (const Family& family : families) {
        // A rule goes between sections, so the first one has none above it.
        if (!first)
            column->addWidget(new Rule(0, this));
        first = false;
        auto* section = new QVBoxLayout;
        section->setSpacing(Spacing::row);
        section->addWidget(new SectionLabel(QString::fromLatin1(family.heading), Ink::muted, this));
        *family.rows = new QVBoxLayout;
        (*family.rows)->setSpacing(Spacing::row);
        section->addLayout(*family.rows);
        auto* add = EmberButton::quiet(QString::fromLatin1(family.add), this);
        add->setObjectName(QString::fromLatin1(family.identifier));
        add->setAccessibleName(add->text());
        section->addWidget(add, 0, Qt::AlignLeft);
        connect(add, &QAbstractButton::clicked, this, family.adder);
        column->addLayout(section);
    }
    // Must come last: it fills the name and description fields and the three row layouts created
    // above.
    render();
}

// Surrounding spaces are ignored, and the locale decides signs and digit grouping: in US English "
// 1,234 " gives 1234, while "12a" and empty text give none. A number outside the range of qint64
// also gives none, and overflows() is what tells that case from plain letters.
std::optional<qint64> CharacterSheetEditor::parseNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const qint64 value = locale.toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void CharacterSheetEditor::setSheet(Domain::CharacterSheet sheet)
{
    // An owner that hands back the sheet it was just sent causes no rebuild, so the field being
    // typed in keeps its focus and cursor.
    if (sheet == m_sheet)
        return;
    m_sheet = std::move(sheet);
    // Shows the new sheet without a commit: sheetChanged reports changes made through the editor,
    // not those given to it.
    render();
}

void CharacterSheetEditor::addAttribute()
{
    // The new entry is blank but is part of the sheet at once. The rows are rebuilt before the
    // commit, so a listener finds the widgets already matching the sheet it receives.
    m_sheet.attributes.append({.name = QString(), .modifier = 0});
    render();
    commit();
}

void CharacterSheetEditor::addResource()
{
    m_sheet.resources.append({.name = QString(), .current = 0, .maximum = 0});
    render();
    commit();
}

void CharacterSheetEditor::addBelonging()
{
    // A belonging starts at a quantity of 1, where the numbers of the other two families start at
    // 0.
    m_sheet.inventory.append({.name = QString(), .quantity = 1, .note = QString()});
    render();
    commit();
}

void CharacterSheetEditor::removeAttribute(int position)
{
    if (!inside(m_sheet.attributes, position))
        return;
    // Later entries move down by one, and only the rebuild gives their rows matching positions.
    // With three attributes, removing position 1 makes the old position 2 the new 1; a row left
    // from before would write to the wrong place.
    m_sheet.attributes.removeAt(position);
    render();
    commit();
}

void CharacterSheetEditor::removeResource(int position)
{
    if (!inside(m_sheet.resources, position))
        return;
    m_sheet.resources.removeAt(position);
    render();
    commit();
}

void CharacterSheetEditor::removeBelonging(int position)
{
    if (!inside(m_sheet.inventory, position))
        return;
    m_sheet.inventory.removeAt(position);
    render();
    commit();
}

void CharacterSheetEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Numbers are shown as locale text, so the rows are made again to reformat them. The stored
    // values stay the same, hence no commit.
    if (event->type() == QEvent::LocaleChange)
        render();
}

void CharacterSheetEditor::commit()
{
    // Sends the complete sheet, not the difference, after each stored change.
    emit sheetChanged(m_sheet);
}

// Makes a text entry without a parent; the caller boxes it and places it in a row. The placeholder
// doubles as the accessible name, which a row may replace with a more precise one.
QLineEdit* CharacterSheetEditor::textField(const QString& placeholder, const QString& identifier,
                                           const QString& value, std::function<void(const QString&)> store)
{
    auto* field = new PlainLineEdit(value);
    field->setPlaceholderText(placeholder);
    field->setObjectName(identifier);
    field->setAccessibleName(placeholder);
    // textEdited fires for the reader's typing but not for setText(), so filling a field from code
    // stores and reports nothing.
    connect(field, &QLineEdit::textEdited, this, [this, store = std::move(store)](const QString& text) {
        store(text);
        commit();
    });
    return field;
}

namespace {

// Text on its way to a number: nothing yet, or a sign alone.
bool isUnfinished(const QString& text, const QLocale& locale)
{
    // The plain ASCII signs are accepted beside the locale's own, since some locales write minus
    // with a different character from the one on the keyboard.
    const QString typed = text.trimmed();
    return typed.isEmpty() || typed == locale.negativeSign() || typed == locale.positiveSign()
           || typed == QLatin1String("-") || typed == QLatin1String("+");
}

const QString notANumber = QStringLiteral("Enter a whole number.");
const QString tooLarge = QStringLiteral("This number is too large.");

// A whole number too long for the sheet: digits (and grouping) only, past the range.
bool overflows(const QString& text, const QLocale& locale)
{
    // Meant for text that parseNumber() has already refused; 42 would pass this test too. After
    // that refusal, 9223372036854775808 is digits alone and one past the largest qint64, so it
    // counts as too large, while "12x" does not.
    QString digits = text.trimmed();
    if (digits.startsWith(locale.negativeSign()) || digits.startsWith(locale.positiveSign()))
        digits.remove(0, 1);
    digits.remove(locale.groupSeparator());
    // A sign or separator with no digits is not a number at all, so it cannot be too large.
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

void CharacterSheetEditor::markInvalid(QLineEdit* field, const QString& problem)
{
    const bool invalid = !problem.isEmpty();
    // The property holds the message itself and serves as the field's whole problem state, which
    // fieldProblem() reads. An unset property reads as empty text, so marking a fresh field valid
    // stops here.
    if (field->property(invalidProperty).toString() == problem)
        return;
    field->setProperty(invalidProperty, problem);
    field->setToolTip(Kit::plainToolTip(problem));
    field->setAccessibleDescription(problem);
    // A field that has not been boxed has no outline to colour; the cast then gives null and the
    // rest still applies.
    if (auto* box = qobject_cast<FieldBox*>(field->parentWidget()))
        box->setOutline(invalid ? Tint::danger : Ink::hairline);
}

// Makes an entry that stores a number while it is being typed. `read` is asked again at each step,
// so the handlers compare with the sheet as it is now, not as it was when the row was made.
QLineEdit* CharacterSheetEditor::numberField(const QString& placeholder, const QString& identifier,
                                             std::function<std::optional<qint64>()> read,
                                             std::function<void(qint64)> store)
{
    auto* field = new PlainLineEdit(QLocale().toString(read().value_or(0)));
    field->setPlaceholderText(placeholder);
    field->setObjectName(identifier);
    field->setAccessibleName(placeholder);
    // The number the field held before the reader's edit: what text that
    // is not a number leaves stored, rather than the last prefix that parsed.
    auto before = std::make_shared<std::optional<qint64>>(read());
    connect(field, &QLineEdit::textEdited, this, [this, field, read, before, store = std::move(store)](const QString& text) {
        const QLocale locale;
        const std::optional<qint64> stored = read();
        // The row's entry is gone. Returning here also protects `store`, since the callers'
        // versions index their list without checking the position.
        if (!stored)
            return;
        const std::optional<qint64> value = parseNumber(text, locale);
        if (value) {
            markInvalid(field, QString());
        } else if (isUnfinished(text, locale)) {
            // Clearing the field or typing a lone minus is a normal step towards a number, so no
            // problem is shown, though the value kept below is still the earlier one.
            markInvalid(field, QString());
        } else {
            markInvalid(field, overflows(text, locale) ? tooLarge : notANumber);
        }
        // With 5 stored, typing 12x over it stores 1, then 12, and at the x goes back to 5, so a
        // half-read number does not stay behind. Emptying the field goes back to 5 in the same
        // way.
        const std::optional<qint64> kept = value ? value : *before;
        // Compares with what is stored now, so keystrokes that leave the number unchanged, such as
        // a leading zero, send no signal.
        if (!kept || *kept == *stored)
            return;
        store(*kept);
        commit();
    });
    // Leaving the field shows the stored number again, valid.
    connect(field, &QLineEdit::editingFinished, this, [this, field, read, before] {
        // The text is about to be replaced by a valid number, so any problem is cleared first.
        markInvalid(field, QString());
        // Whatever is stored now becomes the fallback for the next edit. The text is then put in
        // the locale's form, so 007 becomes 7; setText() does not fire textEdited, so this stores
        // nothing.
        if (const std::optional<qint64> stored = read()) {
            *before = stored;
            const QString shown = QLocale().toString(*stored);
            if (field->text() != shown)
                field->setText(shown);
        }
    });
    connect(&Theme::instance(), &Theme::changed, field, [this, field] {
        const QString problem = field->property(invalidProperty).toString();
        if (problem.isEmpty())
            return;
        // markInvalid() does nothing when the problem is the same, so it is cleared and set again
        // to make the box take its outline colour anew.
        markInvalid(field, QString());
        markInvalid(field, problem);
    });
    return field;
}

// Brings the widgets in line with m_sheet. The name and description fields persist and are set
// only when their text differs, which spares their cursor; the rows are thrown away and built
// again, so focus inside a row is lost.
void CharacterSheetEditor::render()
{
    if (m_name->text() != m_sheet.name)
        m_name->setText(m_sheet.name);
    if (m_description->text() != m_sheet.description)
        m_description->setText(m_sheet.description);
    clear(m_attributes);
    clear(m_resources);
    clear(m_belongings);
    // Joins a control's identifier to its row position: the first attribute's name field becomes
    // sheet.attribute.name.0. Positions in these object names count from 0, while the spoken names
    // below count from 1.
    const QString number = QStringLiteral("%1.%2");

    for (int i = 0; i < m_sheet.attributes.size(); ++i) {
        auto* row = rowWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::item);
        QLineEdit* name = textField(QStringLiteral("Name"), number.arg(QStringLiteral("sheet.attribute.name")).arg(i),
                                    m_sheet.attributes[i].name, [this, i](const QString& text) {
                                        if (inside(m_sheet.attributes, i))
                                            m_sheet.attributes[i].name = text;
                                    });
        line->addWidget(boxed(name), 1);
        // The setter passed here indexes the list without a check. That holds because
        // numberField() calls it only after the reader beside it has returned a value in the same
        // handler.
        QLineEdit* modifier = numberField(
            QStringLiteral("0"), number.arg(QStringLiteral("sheet.attribute.modifier")).arg(i),
            [this, i]() -> std::optional<qint64> {
                if (!inside(m_sheet.attributes, i))
                    return std::nullopt;
                return m_sheet.attributes[i].modifier;
            },
            [this, i](qint64 value) { m_sheet.attributes[i].modifier = value; });
        // Its placeholder is a number; what it holds has a name (below).
        QWidget* modifierBox = boxed(modifier);
        modifierBox->setFixedWidth(70);
        line->addWidget(modifierBox);
        auto* remove = new GlyphButton(QStringLiteral("minus.circle"), QStringLiteral("Remove attribute"),
                                       std::nullopt, Ink::muted, row);
        remove->setObjectName(number.arg(QStringLiteral("sheet.attribute.remove")).arg(i));
        // This ends in a render that discards the button itself, which clear() allows for by
        // deleting it later.
        connect(remove, &GlyphButton::triggered, this, [this, i] { removeAttribute(i); });
        line->addWidget(remove);
        // Each row's controls are told apart by the row's attribute, as its
        // name reads now, or by its place while it has none.
        const auto nameRow = [name, modifier, remove, i] {
            // Takes the name from the field, so it is current during typing, and collapses its
            // spaces. A row called Strength gives "Strength modifier" and "Remove attribute
            // Strength"; a nameless first row gives "Attribute 1 modifier" and "Remove attribute
            // 1". The name field is always told by its place.
            const QString called = name->text().simplified();
            const QString attribute = QStringLiteral("Attribute %1").arg(i + 1);
            name->setAccessibleName(attribute + QStringLiteral(" name"));
            modifier->setAccessibleName((called.isEmpty() ? attribute : called) + QStringLiteral(" modifier"));
            remove->setAccessibleName(QStringLiteral("Remove attribute ") +
                                      (called.isEmpty() ? QString::number(i + 1) : called));
        };
        // Called once by hand for the initial text, which was set before the connection existed.
        // It replaces the general accessible names given when the controls were made.
        nameRow();
        connect(name, &QLineEdit::textChanged, remove, nameRow);
        m_attributes->addWidget(row);
    }

    for (int i = 0; i < m_sheet.resources.size(); ++i) {
        auto* row = rowWidget(this);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(Spacing::snug);
        lines->addWidget(boxed(textField(QStringLiteral("Name"), number.arg(QStringLiteral("sheet.resource.name")).arg(i),
                                         m_sheet.resources[i].name, [this, i](const QString& text) {
                                             if (inside(m_sheet.resources, i))
                                                 m_sheet.resources[i].name = text;
                                         })));
        auto* counts = new QHBoxLayout;
        counts->setSpacing(Spacing::item);
        // Builds the reader for either count from a pointer to the member, so current and maximum
        // share one position check. The inner lambda copies what it needs, because it outlives
        // this loop pass inside the field's handlers.
        const auto reader = [this, i](qint64 Domain::GameResource::*member) {
            return [this, i, member]() -> std::optional<qint64> {
                if (!inside(m_sheet.resources, i))
                    return std::nullopt;
                return m_sheet.resources[i].*member;
            };
        };
        // Current and maximum are stored independently: nothing here holds current at or below
        // maximum, so 12 / 10 is kept as typed.
        counts->addWidget(boxed(numberField(QStringLiteral("Current"),
                                            number.arg(QStringLiteral("sheet.resource.current")).arg(i),
                                            reader(&Domain::GameResource::current),
                                            [this, i](qint64 value) { m_sheet.resources[i].current = value; })),
                          1);
        counts->addWidget(
            new InkLabel(QStringLiteral("/"), Fonts::ui(TypeScale::emphasis), Ink::muted, row));
        counts->addWidget(boxed(numberField(QStringLiteral("Maximum"),
                                            number.arg(QStringLiteral("sheet.resource.maximum")).arg(i),
                                            reader(&Domain::GameResource::maximum),
                                            [this, i](qint64 value) { m_sheet.resources[i].maximum = value; })),
                          1);
        auto* remove = new GlyphButton(QStringLiteral("minus.circle"), QStringLiteral("Remove resource"),
                                       std::nullopt, Ink::muted, row);
        remove->setObjectName(number.arg(QStringLiteral("sheet.resource.remove")).arg(i));
        connect(remove, &GlyphButton::triggered, this, [this, i] { removeResource(i); });
        counts->addWidget(remove);
        lines->addLayout(counts);
        m_resources->addWidget(row);
    }

    for (int i = 0; i < m_sheet.inventory.size(); ++i) {
        auto* row = rowWidget(this);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(Spacing::snug);
        auto* top = new QHBoxLayout;
        top->setSpacing(Spacing::item);
        top->addWidget(boxed(textField(QStringLiteral("Name"), number.arg(QStringLiteral("sheet.item.name")).arg(i),
                                       m_sheet.inventory[i].name,
                                       [this, i](const QString& text) {
                                           if (inside(m_sheet.inventory, i))
                                               m_sheet.inventory[i].name = text;
                                       })),
                       1);
        // Any whole number is stored as typed, including zero and negatives; a quantity of 0 does
        // not remove the belonging.
        QLineEdit* quantity = numberField(
            QStringLiteral("Quantity"), number.arg(QStringLiteral("sheet.item.quantity")).arg(i),
            [this, i]() -> std::optional<qint64> {
                if (!inside(m_sheet.inventory, i))
                    return std::nullopt;
                return m_sheet.inventory[i].quantity;
            },
            [this, i](qint64 value) { m_sheet.inventory[i].quantity = value; });
        QWidget* quantityBox = boxed(quantity);
        quantityBox->setFixedWidth(70);
        top->addWidget(quantityBox);
        auto* remove = new GlyphButton(QStringLiteral("minus.circle"), QStringLiteral("Remove belonging"),
                                       std::nullopt, Ink::muted, row);
        remove->setObjectName(number.arg(QStringLiteral("sheet.item.remove")).arg(i));
        connect(remove, &GlyphButton::triggered, this, [this, i] { removeBelonging(i); });
        top->addWidget(remove);
        lines->addLayout(top);
        // The note takes a line of its own under the name and quantity, and is stored by position
        // like the name.
        lines->addWidget(boxed(textField(QStringLiteral("A note about it"),
                                         number.arg(QStringLiteral("sheet.item.note")).arg(i), m_sheet.inventory[i].note,
                                         [this, i](const QString& text) {
                                             if (inside(m_sheet.inventory, i))
                                                 m_sheet.inventory[i].note = text;
                                         })));
        m_belongings->addWidget(row);
    }
}
