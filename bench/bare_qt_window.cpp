// The floor of start-up and memory: a bare Qt Widgets program that shows a
// window like Pendara's main window (a label, two entry boxes, a list,
// sixteen buttons, in the main window's place, size and window flags, with
// Japanese text in the fonts the main window names) and nothing else: no
// toolkit of ours, no drawing, no printing. It runs until it is closed or
// killed.
//
// With --title-bars-by-compositor it is set up on Wayland as the programs
// set themselves up where the compositor offers to draw title bars
// (xdg-decoration): Qt is told to draw none, unless the user has set Qt's
// own variables for this. The caller says so, since it knows its compositor;
// elsewhere the option changes nothing.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <cstring>

namespace {

// Places and sizes in pixels (twips / 15), as the main window has them.
struct Place {
    const char* text;
    int left, top, width, height;
};

constexpr std::array<Place, 16> kButtons = {{
    {"絵画", 168, 9, 85, 58},     {"終了", 8, 200, 105, 17},   {"バージョン情報", 136, 200, 113, 17},
    {"e", 7, 99, 57, 19},         {"√2", 70, 99, 57, 19},      {"√3", 133, 99, 57, 19},
    {"√5", 196, 99, 57, 19},      {"√π", 7, 123, 57, 19},      {"π", 70, 123, 57, 19},
    {"2π", 133, 123, 57, 19},     {"黄金比", 196, 123, 57, 19}, {"10分の1", 7, 147, 57, 19},
    {"10倍", 70, 147, 57, 19},    {"二乗", 133, 147, 57, 19},   {"平方根", 196, 147, 57, 19},
    {"クリア", 7, 171, 246, 19},
}};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle(QString::fromUtf8("リサージュ曲線"));
    window.move(347, 150);
    window.setFixedSize(264, 224);
    auto* label = new QLabel(QString::fromUtf8("m , n は 0 以上の数値"), &window);
    label->setFont(QFont(QStringLiteral("IPAGothic"), 9));
    label->setGeometry(28, 12, 113, 25);
    for (int i = 0; i < 2; ++i) {
        auto* entry = new QLineEdit(QString::number(5 + i), &window);
        entry->setGeometry(35, 48 + 24 * i, 120, 19);
    }
    auto* list = new QComboBox(&window);
    for (const char* item : {"最低", "低", "中", "高", "最高"}) list->addItem(QString::fromUtf8(item));
    list->setGeometry(196, 72, 57, 20);
    for (const Place& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), &window);
        button->setGeometry(b.left, b.top, b.width, b.height);
    }
    // Qt settles who draws title bars when the first window is shown.
    const bool byCompositor = argc > 1 && std::strcmp(argv[1], "--title-bars-by-compositor") == 0;
    if (byCompositor && QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    window.show();
    return app.exec();
}
