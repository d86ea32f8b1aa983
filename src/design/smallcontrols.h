#pragma once

// The small pieces of the kit: a tinted capsule label (Tag), the upper-case
// heading above a group of controls (SectionLabel), a one-pixel separator
// (Rule) and a padded, rounded, outlined card (Panel).

#include "ink.h"

#include <QWidget>

class QVBoxLayout;

class Tag : public QWidget {
    Q_OBJECT
public:
    Tag(const QString& text, AdaptiveColor tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    AdaptiveColor m_tint;
};

class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, AdaptiveColor accent = Ink::muted, QWidget* parent = nullptr);
    // The text as shown: upper case by full Unicode case mapping.
    QString shownText() const { return m_text.toUpper(); }
    void setText(const QString& text);
    AdaptiveColor accent() const { return m_accent; }
    void setAccent(AdaptiveColor accent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    AdaptiveColor m_accent;
};

class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(qreal inset = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_inset;
};

class Panel : public QWidget {
    Q_OBJECT
public:
    Panel(qreal padding, AdaptiveColor fill, QWidget* content = nullptr, QWidget* parent = nullptr);
    // The card's content goes in here.
    QVBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
    QVBoxLayout* m_layout;
};

class QPlainTextEdit;

// A text field on the scheme's surface that draws no fill of its own, only a
// quiet rounded outline in the scheme's hairline, restyled when the scheme
// changes. Its text lies on the surface's colour, painted by the field
// itself, so a blink of its caret repaints the caret alone.
void outlineField(QPlainTextEdit* field);
