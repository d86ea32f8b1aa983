#pragma once

// The new-story studio's field controls: a toggle that holds a draft field
// against rewriting (LockToggle), a button that asks the host to write one field
// (SparkleButton), and one labelled field of the draft with both in its header
// (StudioField). They keep no state; the studio decides what a click does.

#include "inkfield.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

class FieldBox;
class SectionLabel;
class SpinTicker;

class LockToggle : public QAbstractButton {
    Q_OBJECT
public:
    LockToggle(bool isLocked, const QString& subject, QWidget* parent = nullptr);
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    QString symbol() const { return m_locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"); }
    QColor glyphColor() const;
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    void refresh();
    bool m_locked;
    QString m_subject;
};

struct SparkleButtonArgs {
    QString subject = {}; // what it writes, for its accessible name ("Name")
    bool busy = false;
    bool enabled = true;
};

class SparkleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SparkleButton(SparkleButtonArgs args, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setActive(bool enabled); // writing this field is allowed now
    bool isActive() const { return m_enabledInput && !m_busy; }
    QColor glyphColor() const;
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    bool m_busy;
    bool m_enabledInput;
    SpinTicker* m_ticker;
};

struct StudioFieldArgs {
    QString rawValue = {}; // the draft field's wire name ("protagonist.name"), for identifiers
    QString label = {};    // its display label ("Name")
    QString prompt = {};
    std::optional<LineRange> lineRange = {}; // none: one line
    QFont face = {};
    bool locked = false;
    bool busy = false;
    bool canGenerate = true;
};

// The header row of a field the host can also write: its heading, hold
// toggle and write button, identified "create.<raw>.label/.lock/.write".
class StudioFieldHeader : public QWidget {
public:
    StudioFieldHeader(const QString& rawValue, const QString& label, QWidget* parent = nullptr);

    SectionLabel* heading() const { return m_heading; }
    LockToggle* lockToggle() const { return m_lock; }
    SparkleButton* sparkleButton() const { return m_sparkle; }

private:
    SectionLabel* m_heading;
    LockToggle* m_lock;
    SparkleButton* m_sparkle;
};

class StudioField : public QWidget {
    Q_OBJECT
public:
    explicit StudioField(StudioFieldArgs args, QWidget* parent = nullptr);

    void setState(bool isLocked, bool isBusy, bool canGenerate);
    QString text() const;
    void setText(const QString& text);

    LockToggle* lockToggle() const { return m_lock; }
    SparkleButton* sparkleButton() const { return m_sparkle; }
    FieldBox* box() const { return m_box; }
    QWidget* entry() const { return m_entry; }
    bool isPromptShown() const;

signals:
    void textChanged(const QString& text);
    void lockClicked();
    void generateClicked();

private:
    bool m_locked;
    bool m_busy;
    bool m_canGenerate;
    SectionLabel* m_heading;
    LockToggle* m_lock;
    SparkleButton* m_sparkle;
    FieldBox* m_box;
    BoxedEntry* m_field;
    QWidget* m_entry;
};
