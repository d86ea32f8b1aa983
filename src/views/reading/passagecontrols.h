#pragma once

// The row of controls under a passage. It opens with the version stepper and
// a thin rule (for a turn of two or more versions); the passage's other
// controls follow them in the same wrapping row. The row keeps which
// comparison sheet is open and presents it; dismissing the sheet clears it.

#include "domainmodels.h"
#include "passagecompareview.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class StoryStore;
class VariantStepper;
class WrapRow;

class PassageControls : public QWidget {
    Q_OBJECT
public:
    struct Args {
        Domain::Turn turn = {};
        Domain::QuillmereVariant variant = {};
        bool isLatest = false;
    };
    PassageControls(StoryStore& store, Args args, QWidget* parent = nullptr);
    // A sheet this row presented goes with it.
    ~PassageControls() override;

    void setPassage(Args args);

    // Null for a turn of fewer than two versions.
    VariantStepper* stepper() const { return m_stepper; }
    const std::optional<PassageCompare>& comparing() const { return m_comparing; }
    // The open comparison sheet, while `comparing` holds a value.
    PassageCompareView* compareSheet() const { return m_sheet; }
    void setComparing(std::optional<PassageCompare> comparing);

private:
    StoryStore& m_store;
    Args m_args;
    WrapRow* m_row;
    QWidget* m_rule = nullptr;
    VariantStepper* m_stepper = nullptr;
    std::optional<PassageCompare> m_comparing;
    QPointer<PassageCompareView> m_sheet;
};
