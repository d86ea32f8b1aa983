#pragma once

// The root window's two values around the reader-power sheet: the page the
// sheet is open on (the reading screen sets it to open the sheet; clearing it
// closes the sheet) and the path the sheet's pages are opening (the reading
// screen shows itself busy while one is held). Both signal real changes only.

#include "powers/readerpowerstarget.h"

#include <QObject>

#include <optional>

class ReaderPowersHolder final : public QObject {
    Q_OBJECT
public:
    explicit ReaderPowersHolder(QObject* parent = nullptr);

    const std::optional<ReaderPowersTarget>& target() const { return m_target; }
    // A target with the id of the one held changes nothing.
    void setTarget(std::optional<ReaderPowersTarget> target);

    const std::optional<ReaderPathChoice>& openingPath() const { return m_openingPath; }
    void setOpeningPath(std::optional<ReaderPathChoice> choice);
    // True exactly while a chosen path is being opened.
    bool isOpeningPath() const { return m_openingPath.has_value(); }

signals:
    void targetChanged();
    void openingPathChanged();

private:
    std::optional<ReaderPowersTarget> m_target;
    std::optional<ReaderPathChoice> m_openingPath;
};
