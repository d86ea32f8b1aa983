#pragma once

// A draft field whose value is a list of short texts the host can also
// write: a heading with the field's hold and write buttons over the kit's
// token editor. Adding and removing entries saves nothing by itself.

#include "draftcontracts.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class LockToggle;
class SectionLabel;
class SparkleButton;
class TokenEditor;

struct StudioTokensArgs {
    HostAPI::DraftField field{};
    // The entry field's placeholder.
    QString prompt;
    // The bound list: read on every refresh, written on every edit.
    std::function<QStringList()> tokens;
    std::function<void(const QStringList&)> setTokens;
};

class StudioTokens final : public QWidget {
    Q_OBJECT
public:
    explicit StudioTokens(StudioTokensArgs args, QWidget* parent = nullptr);

    void setState(bool isLocked, bool isBusy);
    // Reads the bound list again; call it when the list changed.
    void refresh();

    SectionLabel* heading() const { return m_heading; }
    LockToggle* lockToggle() const { return m_lock; }
    SparkleButton* sparkleButton() const { return m_sparkle; }
    TokenEditor* editor() const { return m_editor; }

signals:
    void lockClicked();
    void generateClicked();

private:
    StudioTokensArgs m_args;
    SectionLabel* m_heading;
    LockToggle* m_lock;
    SparkleButton* m_sparkle;
    TokenEditor* m_editor;
};
