#pragma once

// Where the reader wants a file saved. The reading screen asks through this
// seam so tests can answer without a dialog; the application's answer is a
// window-modal save dialog.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class FileSaver
{
public:
    virtual ~FileSaver() = default;
    // `done` gets the chosen path, or none when the reader cancelled. It is
    // not called once `parent` is gone.
    using Done = std::function<void(std::optional<QString> path)>;
    virtual void askPath(QWidget* parent, const QString& proposedName, Done done) = 0;
};

// A save dialog for story packages, opened window-modal with open().
class PackageFileSaver final : public FileSaver
{
public:
    void askPath(QWidget* parent, const QString& proposedName, Done done) override;
};
