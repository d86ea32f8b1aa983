// The yardstick of bench_startup: a bare QMainWindow of the application's
// size, shown as soon as the application object exists.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1200, 820);
    window.show();
    return application.exec();
}
