// The floor of start-up and memory: a bare Qt Widgets program that shows a
// window like Pendara's main window (a label, two entry boxes, a list,
// sixteen buttons, in the main window's place, size and window flags, with
// Japanese text in the fonts the main window names) and nothing else: no
// toolkit of ours, no drawing, no printing. On Wayland it takes the choice
// of title bars the programs take for their first window: where the
// compositor offers to draw them (xdg-decoration) and the user has set
// neither of Qt's variables for this, Qt is told to draw none. It runs until
// it is closed or killed.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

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

void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// Whether the compositor draws title bars: the globals listed on a queue of
// their own, one round trip, as the programs ask.
bool CompositorDrawsTitleBars() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return false;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool offered = false;
    wl_registry_add_listener(registry, &kRegistryListener, &offered);
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    return answered && offered;
}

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
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") && CompositorDrawsTitleBars())
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    window.show();
    return app.exec();
}
