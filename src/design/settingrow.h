#pragma once

// One labelled line of a settings form (SettingRow) and two fields side by side
// when the width allows, else stacked (FieldPair).

#include <QWidget>

class QBoxLayout;
class QLabel;

class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const QString& title, QWidget* control, QWidget* parent = nullptr);
    QWidget* control() const { return m_control; }

private:
    QLabel* m_title;
    QWidget* m_control;
};

class FieldPair : public QWidget {
    Q_OBJECT
public:
    FieldPair(QWidget* first, QWidget* second, QWidget* parent = nullptr);
    bool isSideBySide() const { return m_sideBySide; }
    // Whether the two fit side by side within `width`.
    bool fitsSideBySide(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void arrange(int width);
    QWidget* m_first;
    QWidget* m_second;
    bool m_sideBySide = true;
};
