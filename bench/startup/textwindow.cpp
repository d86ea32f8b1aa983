// The text yardstick of bench_startup: the bare window with what a first
// screen of text needs at least, in the application's faces: a column with
// a title, a search field and a list of a dozen rows.
// Built with QUILLMERE_STARTUP_FIRST_SCREEN_FACES (and linked as the
// application is), it is the floor yardstick: its field and rows in the
// library's faces and, beside the column, a line in each other face the
// library's first screen draws, so that it loads the same font engines as
// the application does before the rows show.

// Built with QUILLMERE_STARTUP_MINIMAL, it is the minimal yardstick: the
// same column in Qt's own faces, linked with Qt alone and none of the
// application's libraries: what any Qt program showing such a first screen
// costs.

#ifdef QUILLMERE_STARTUP_MINIMAL
#define QUILLMERE_FACE(widget, font)
#else
#include "fonts.h"
#define QUILLMERE_FACE(widget, font) (widget)->setFont(font)
#endif

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <QVBoxLayout>

#ifdef QUILLMERE_STARTUP_FIRST_SCREEN_FACES
#include <vector>

namespace {
// The faces the signed-in library draws in its first frame with rows (its
// column, rows, buttons and welcome pane) besides the column's three: the
// title's, the field's and the rows'. Kept by hand: when the library's type
// changes, a trace of fontconfig's matches (FcFontMatch) in both programs
// should list the same faces and sizes again.
std::vector<QFont> firstScreenFaces()
{
    using W = Fonts::Weight;
    return {
        Fonts::ui(TypeScale::caption),
        Fonts::ui(TypeScale::note, W::medium),
        Fonts::ui(11.5, W::medium),
        Fonts::ui(TypeScale::emphasis, W::medium),
        Fonts::tracked(Fonts::ui(9.5, W::semibold), 1.3),
        Fonts::ui(10.5, W::semibold),
        Fonts::tracked(Fonts::prose(34, W::medium), 4),
        Fonts::prose(16),
        Fonts::prose(TypeScale::lead, W::semibold),
    };
}
constexpr qreal fieldSize = TypeScale::emphasis;
constexpr qreal rowSize = TypeScale::note;
} // namespace
#else
namespace {
constexpr qreal fieldSize = 13;
constexpr qreal rowSize = 13;
} // namespace
#endif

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
    QUILLMERE_FACE(title, Fonts::prose(17, Fonts::Weight::semibold));
    layout->addWidget(title);
    auto* search = new QLineEdit(column);
    search->setPlaceholderText(QStringLiteral("Find a story"));
    QUILLMERE_FACE(search, Fonts::ui(fieldSize));
    layout->addWidget(search);
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("Story %1").arg(i);
    auto* list = new QListView(column);
    QUILLMERE_FACE(list, Fonts::ui(rowSize));
    list->setModel(new QStringListModel(titles, list));
    layout->addWidget(list, 1);
    row->addWidget(column);
#ifdef QUILLMERE_STARTUP_FIRST_SCREEN_FACES
    auto* faces = new QVBoxLayout;
    for (const QFont& font : firstScreenFaces()) {
        auto* line = new QLabel(QStringLiteral("Where the story goes next"), content);
        line->setFont(font);
        faces->addWidget(line);
    }
    faces->addStretch(1);
    row->addLayout(faces);
#endif
    row->addStretch(1);
    window.setCentralWidget(content);
    window.resize(1200, 820);
    window.show();
    return application.exec();
}
