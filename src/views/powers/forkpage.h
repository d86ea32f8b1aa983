#pragma once

// The another-path page: a new story that continues from a chosen passage and
// version of the open story, under a name the reader gives it; the story it
// branches from stays as it was. The new path opens on the map of paths.

#include "powers/authorpage.h"
#include "powers/powerscontext.h"

#include <QCoroTask>

class EmberButton;
class InkField;
class QComboBox;
class QLabel;

class ForkPage : public AuthorPage
{
    Q_OBJECT
public:
    explicit ForkPage(PowersContext context, QWidget* parent = nullptr);

    QCoro::Task<> fork();

    InkField* titleField() const { return m_title; }
    QComboBox* variantPicker() const { return m_variant; }
    EmberButton* createButton() const { return m_create; }
    TroubleLine* troubleLine() const { return m_trouble; }
    QString variantID() const { return m_variantID; }
    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void fillPicker(const std::optional<Domain::Turn>& turn);

    PowersContext m_context;
    QString m_variantID;
    bool m_busy = false;
    QLabel* m_goneWarning;
    InkField* m_title;
    QWidget* m_variantRow;
    QComboBox* m_variant;
    EmberButton* m_create;
    TroubleLine* m_trouble;
};
