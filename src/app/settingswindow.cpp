#include "settingswindow.h"

#include "settings/appearanceview.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(Appearance& appearance, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AppearanceView(appearance, this);
    layout->addWidget(m_view);
    setMinimumSize(460, 380);
    resize(540, qMax(380, sizeHint().height()));
}
