#pragma once

// The kit's empty state: what a list or a page shows when it has nothing to
// show. Every empty place draws it the same way, each with its own words: a
// title in the serif, and under it, when there is one, a quieter line saying
// what to do. Both lines wrap at the width given; assistive technology reads
// the two as one element. The text is plain: it may hold what a reader typed.

#include <QString>
#include <QWidget>

#include <optional>

struct EmptyStateArgs {
    QString title;
    QString detail;
    std::optional<QString> identifier;
};

class EmptyState : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 5;
    static QFont titleFont();
    static QFont detailFont();

    explicit EmptyState(EmptyStateArgs args, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    void setTexts(const QString& title, const QString& detail = QString());

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int titleHeight(int width) const;
    int detailHeight(int width) const;

    QString m_title;
    QString m_detail;
};
