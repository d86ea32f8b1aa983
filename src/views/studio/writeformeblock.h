#pragma once

// "Write it for me": the host fills the whole draft, keeping held fields.
// Also shows how many fields are held (with "Release all") and, folded away,
// what steers every fill: the story controls, extra flavours and romance.

#include "studio/studiocontext.h"

#include <QWidget>

class BipolarSlider;
class EmberButton;
class QPushButton;
class SelectChip;
class StatusPill;
class WrapRow;

class WriteForMeBlock final : public QWidget {
    Q_OBJECT
public:
    explicit WriteForMeBlock(StudioContext context, QWidget* parent = nullptr);

    // The fixed flavours, in the order offered.
    static const QStringList& flavours();
    // The flavours not already offered as a world or a setting (compared
    // without regard to case).
    static QStringList extraFlavours(const QList<HostAPI::WorldTheme>& worlds);
    // "1 held", "2 held".
    static QString heldSummary(qsizetype count);

    EmberButton* writeButton() const { return m_write; }
    QWidget* heldRow() const { return m_heldRow; }
    QPushButton* releaseButton() const { return m_release; }
    const QList<BipolarSlider*>& sliders() const { return m_sliders; }

private:
    void rebuildFlavours();
    void refresh();

    StudioContext m_context;
    EmberButton* m_write;
    QWidget* m_heldRow;
    StatusPill* m_pill;
    QPushButton* m_release;
    QList<BipolarSlider*> m_sliders;
    QWidget* m_flavourBox;
    WrapRow* m_flavourFlow;
    QList<SelectChip*> m_flavourChips;
    QList<SelectChip*> m_romanceChips;
};
