#include "settingswindow.h"

#include "scrollpane.h"
#include "settings/appearanceview.h"
#include "windowsize.h"

#include <QAction>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(Appearance& appearance, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AppearanceView(appearance, this);
    layout->addWidget(m_view);
    setMinimumSize(460, 380);
    // Tall enough for all of its content, where the screen has the room.
    WindowSize::fitOnScreen(this, QSize(openingWidth, m_view->pane()->wholeHeight(openingWidth)));

    // A window of settings closes as the desktop's other small windows do.
    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("settings.close"));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    keys.append(QKeySequence(Qt::Key_Escape));
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}
