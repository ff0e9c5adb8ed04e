// One main for every test binary: an offscreen QApplication when no display
// was asked for, a private runtime and configuration folder, then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "curve/drawing/fonts.h"
#include "curve/drawing/twips.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    // Per-user settings of a test go to a private folder, never the user's own.
    setenv("XDG_CONFIG_HOME", (runtime.path() + "/config").toLocal8Bit().constData(), 1);
    pendara::drawing::ScalesBelowOneAsResolution();
    QApplication app(argc, argv);
    pendara::drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(pendara::drawing::kProportionalGothic), 9));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
