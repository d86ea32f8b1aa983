#pragma once

// The reader's choice of look: follow the system's light or dark mode or
// always use one of them, and the accent colour with the palette derived from
// it. The choice survives restarts in the settings under "appearance.stock"
// and "appearance.accentHex".

#include "accentpalette.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QSettings;

struct AccentSwatch {
    QString id;
    QString name;
    quint32 hex;
    bool operator==(const AccentSwatch&) const = default;
};

class Appearance final : public QObject {
    Q_OBJECT
public:
    enum class Stock { system, light, dark };
    static constexpr quint32 defaultAccent = 0xD4BA92;

    // Reads the stored choice; writes nothing. `settings` must outlive this object
    // (the app passes settings in JsonSettings::format(), which keeps value types).
    explicit Appearance(QSettings& settings, QObject* parent = nullptr);

    Stock stock() const { return m_stock; }
    quint32 accentHex() const { return m_accentHex; }
    const AccentPalette& palette() const { return m_palette; }

    void use(Stock stock);
    void useAccentHex(quint32 hex);

    static QString rawValue(Stock stock);
    static std::optional<Stock> stockFromRaw(const QString& raw);
    static QString title(Stock stock);
    static QList<Stock> allStocks() { return {Stock::system, Stock::light, Stock::dark}; }
    // The scheme the shell forces for a mode: none follows the system.
    static std::optional<bool> preferredDark(Stock stock);

    // The palette that an accent value gives: the ember palette for the default.
    static AccentPalette paletteFor(quint32 hex);
    // A colour as a 24-bit value, or none when it has no sRGB form.
    static std::optional<quint32> hexOf(const class QColor& color);
    static const QList<AccentSwatch>& swatches();

    // Keeps the process-wide Theme in step with this choice, now and on every change.
    void driveTheme();

signals:
    void stockChanged(Appearance::Stock stock);
    void accentHexChanged(quint32 hex);
    void paletteChanged();

private:
    QSettings& m_settings;
    Stock m_stock = Stock::dark;
    quint32 m_accentHex = defaultAccent;
    AccentPalette m_palette = AccentPalette::ember();
};
