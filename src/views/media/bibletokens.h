#pragma once

// One token list of a visual bible (clothing, props, traits to avoid) with its
// own Save. The reader edits a working copy, taken from the saved list the
// first time the list comes on screen; Save hands over the whole working list.
// A newly saved list replaces the working copy only when it really is a new
// list, differs from the copy and no bible change is in flight, so saving one
// list never wipes unsaved edits in another.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class EmberButton;
class TokenEditor;

class BibleTokens : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QString label = {};
        QString prompt = {};
        QStringList tokens = {};
        bool isBusy = false;
        std::function<void(QStringList)> onChange = {};
    };
    explicit BibleTokens(Args args, QWidget* parent = nullptr);
    // The saved list and the busy state as the sheet now sees them.
    void setSaved(const QStringList& tokens, bool isBusy);

    const QStringList& working() const { return m_working; }
    bool isLoaded() const { return m_loaded; }
    bool isChanged() const { return m_working != m_tokens; }
    EmberButton* saveButton() const { return m_save; }
    TokenEditor* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setWorking(const QStringList& working);
    void refresh();

    QString m_label;
    QStringList m_tokens;
    bool m_isBusy;
    std::function<void(QStringList)> m_onChange;
    QStringList m_working;
    bool m_loaded = false;
    TokenEditor* m_editor;
    EmberButton* m_save;
};
