#pragma once

// A tinted banner that tells of a problem or gives a hint, with an optional
// second line and an optional action button.

#include "ink.h"

#include <QWidget>

#include <functional>
#include <optional>

class EmberButton;
class QLabel;

enum class NoticeKind { trouble, info };

struct NoticeArgs {
    NoticeKind kind = NoticeKind::trouble;
    QString message = {};
    std::optional<QString> detail = {};
    std::optional<QString> actionTitle = {}; // the button shows only with both title and action
    std::function<void()> action = {};
};

class Notice : public QWidget {
    Q_OBJECT
public:
    using Kind = NoticeKind;

    //     new Notice({.kind = Notice::Kind::info, .message = text}, parent);
    explicit Notice(NoticeArgs args, QWidget* parent = nullptr);

    static AdaptiveColor tone(Kind kind);
    static QString glyph(Kind kind);

    Kind kind() const { return m_kind; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* detailLabel() const { return m_detail; } // null without a detail
    EmberButton* actionButton() const { return m_button; } // null without an action

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();

    Kind m_kind;
    QLabel* m_message;
    QLabel* m_detail = nullptr;
    EmberButton* m_button = nullptr;
    QWidget* m_glyph;
};
