#pragma once

// The saved points page: the host's list of the open story's saved points and
// recoverable changes; save the current point under a name, undo the last
// change, restore a point after a confirmation, or start a path from a point.
// The list loads on every showing; one busy flag keeps actions from overlapping.

#include "canceltoken.h"
#include "powers/authorpage.h"
#include "powers/powerscontext.h"
#include "readercontracts.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <functional>

class EmberButton;
class InkField;
class QLabel;
class QVBoxLayout;

class SavedPlacesPage : public AuthorPage
{
    Q_OBJECT
public:
    explicit SavedPlacesPage(PowersContext context, QWidget* parent = nullptr);
    ~SavedPlacesPage() override;

    QCoro::Task<> load();
    QCoro::Task<> savePlace();
    QCoro::Task<> undo();
    QCoro::Task<> restore(Domain::Savepoint point);
    QCoro::Task<> createPath(Domain::Savepoint point);
    // Asks before a restore; the answer arrives through the box's buttons.
    void confirmRestore(const Domain::Savepoint& point);

    bool isBusy() const { return m_busy; }
    const std::optional<HostAPI::SavedPlacesResponse>& places() const { return m_places; }
    InkField* nameField() const { return m_name; }
    EmberButton* saveButton() const { return m_save; }
    EmberButton* undoButton() const { return m_undo; }
    QWidget* loadingIndicator() const { return m_loading; }
    TroubleLine* troubleLine() const { return m_trouble; }
    QMessageBox* restoreBox() const { return m_restoreBox; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> act(std::function<QCoro::Task<>(PowersContext)> work);
    void refresh();
    void rebuildList();

    PowersContext m_context;
    std::optional<HostAPI::SavedPlacesResponse> m_places;
    bool m_busy = false;
    std::optional<Domain::Savepoint> m_restoring;
    CancelToken m_showing;
    InkField* m_name;
    EmberButton* m_save;
    EmberButton* m_undo;
    QWidget* m_loading;
    QWidget* m_empty;
    QVBoxLayout* m_list;
    TroubleLine* m_trouble;
    QPointer<QMessageBox> m_restoreBox;
};
