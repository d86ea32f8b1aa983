#pragma once

// The small parts of one helper exchange besides its question and answer:
// the steps the helper took (a live, pulsing row while it works, folded under
// a count once it ends), the line saying what it changed in the story, and a
// short note with a symbol in front.

#include "helper/helperexchange.h"
#include "ink.h"

#include <QWidget>
#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class Disclosure;
class SymbolMark;

// One step: a dot and the step's words on one line, 17 high. A running row's
// dot swings between faint and full for as long as it runs.
class HelperStepRow : public QWidget
{
    Q_OBJECT
public:
    HelperStepRow(QString text, bool isRunning, const QString& identifier,
                  QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    bool isRunning() const { return m_running; }
    qreal dotOpacity() const { return m_dot; }
    // The pulse of a running row; none for a still one.
    QVariantAnimation* pulse() const { return m_pulse; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    bool m_running;
    qreal m_dot;
    QVariantAnimation* m_pulse = nullptr;
};

// The steps of an exchange: settled rows and one live row while it runs,
// then a closed disclosure with the count.
class HelperStepStrip : public QWidget
{
    Q_OBJECT
public:
    explicit HelperStepStrip(const HelperExchange& exchange, QWidget* parent = nullptr);
    void setExchange(const HelperExchange& exchange);
    QList<HelperStepRow*> rows() const;
    // The folded steps once the answer ended; none while running or without steps.
    Disclosure* fold() const { return m_fold; }

    // What the strip shows for an exchange.
    struct Shown {
        QStringList settled;
        std::optional<QString> live; // the live row's text
        bool thinking = false;       // the live row is the Thinking row
        bool folded = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    static Shown shown(const HelperExchange& exchange);
    static QString foldLabel(qsizetype steps);

private:
    void rebuild();
    Shown m_shown;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    Disclosure* m_fold = nullptr;
};

// The line under an exchange that changed the story: a symbol and the
// repair's sentence ("helper.repair") under a hairline.
class HelperRepairRow : public QWidget
{
    Q_OBJECT
public:
    explicit HelperRepairRow(const HelperExchange& exchange, QWidget* parent = nullptr);
    void setExchange(const HelperExchange& exchange);
    QLabel* sentence() const { return m_sentence; }

private:
    SymbolMark* m_mark;
    QLabel* m_sentence;
};

// A short note with a symbol in front, read as its text.
class HelperFootnote : public QWidget
{
    Q_OBJECT
public:
    HelperFootnote(QString symbol, AdaptiveColor tint, const QString& text,
                   QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};
