// The text yardstick of bench_startup: the bare window with what a first
// screen of text needs at least, in the application's faces: a column with
// a title, a search field and a list of a dozen rows.

#include "fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    auto* content = new QWidget(&window);
    auto* row = new QHBoxLayout(content);
    auto* column = new QWidget(content);
    column->setFixedWidth(300);
    auto* layout = new QVBoxLayout(column);
    auto* title = new QLabel(QStringLiteral("Quillmere"), column);
    title->setFont(Fonts::prose(17, Fonts::Weight::semibold));
    layout->addWidget(title);
    auto* search = new QLineEdit(column);
    search->setPlaceholderText(QStringLiteral("Find a story"));
    search->setFont(Fonts::ui(13));
    layout->addWidget(search);
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("Story %1").arg(i);
    auto* list = new QListView(column);
    list->setFont(Fonts::ui(13));
    list->setModel(new QStringListModel(titles, list));
    layout->addWidget(list, 1);
    row->addWidget(column);
    row->addStretch(1);
    window.setCentralWidget(content);
    window.resize(1200, 820);
    window.show();
    return application.exec();
}
