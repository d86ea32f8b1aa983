#pragma once

// The choice of writer among those the host offers: a heading, one stacked
// chip per writer and an optional note. It holds no state: it shows the
// writer it is given (an empty id stands for the writer "current") and
// reports every pick, also of the writer already chosen; its builder decides
// what a pick changes.

#include "healthresponse.h"

#include <QWidget>

#include <functional>
#include <optional>

class InkLabel;
class QVBoxLayout;
class SelectChip;

class WriterPicker final : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QList<HostAPI::WriterProfile> writers = {};
        QString writer = {};
        // The stem of the identifiers: "<identifier>.<writer id>", "<identifier>.note".
        QString identifier = {};
        std::optional<QString> note = {};
        std::function<void(const QString&)> choose = {};
    };
    explicit WriterPicker(Args args, QWidget* parent = nullptr);

    void setWriters(const QList<HostAPI::WriterProfile>& writers);
    void setWriter(const QString& writer);

    // The id shown as chosen: the writer, or "current" when it is empty.
    static QString chosenID(const QString& writer);
    static QString detail(const HostAPI::WriterProfile& profile);

    QList<SelectChip*> chips() const { return m_chips; }
    InkLabel* noteLabel() const { return m_note; }

private:
    void rebuild();
    void refresh();

    Args m_args;
    QVBoxLayout* m_column;
    QList<SelectChip*> m_chips;
    InkLabel* m_note = nullptr;
};
