#pragma once

// The helper conversation's opening (what the helper can be asked, shown
// while there is nothing yet) and the view of one exchange: the reader's
// question, the helper's steps, its answer as it grows, how it ended and what
// it changed in the story. Both keep no state beyond what they show.

#include "helper/helperexchange.h"

#include <QWidget>

class HelperFootnote;
class HelperRepairRow;
class HelperStepStrip;
class LongText;
class Notice;
class ProseView;
class QVBoxLayout;
class RuledAside;

class HelperOpening : public QWidget
{
    Q_OBJECT
public:
    explicit HelperOpening(QWidget* parent = nullptr);

    struct Group {
        QString title;
        QStringList examples;
    };
    static const QList<Group>& groups();
    // Everything the opening says, in reading order, as one text.
    static QString spoken();

private:
    QWidget* group(const QString& title, const QStringList& examples);
};

class HelperExchangeView : public QWidget
{
    Q_OBJECT
public:
    explicit HelperExchangeView(const HelperExchange& exchange, QWidget* parent = nullptr);
    // Redraws in place for a newer state of the same exchange.
    void setExchange(const HelperExchange& exchange);
    const HelperExchange& exchange() const { return m_exchange; }

    LongText* question() const { return m_question; }
    HelperStepStrip* strip() const { return m_strip; }
    ProseView* answer() const { return m_answer; }       // null while there is no answer
    QWidget* outcome() const { return m_outcome; }       // null while running or answered
    HelperRepairRow* repair() const { return m_repair; } // null without a repair

private:
    void refresh(const HelperExchange* previous);
    void showAnswer(const HelperExchange* previous);

    HelperExchange m_exchange;
    QVBoxLayout* m_layout;
    LongText* m_question;
    RuledAside* m_aside;
    HelperStepStrip* m_strip;
    ProseView* m_answer = nullptr;
    QWidget* m_outcome = nullptr;
    HelperRepairRow* m_repair = nullptr;
    // Where the answer shown stands: characters of it drawn for good (-1:
    // nothing drawn yet), and the document position where the rest begins.
    qsizetype m_answerSettled = -1;
    int m_answerTailAt = 0;
};
