#include "curve/toolkit/translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace pendara::toolkit {
namespace {

constexpr char kContext[] = "Pendara";

}  // namespace

QString Translated(const std::string& english) {
    return QCoreApplication::translate(kContext, english.c_str());
}

QTranslator* InstallTranslation(const QString& folder, const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    // Owned by the application object, and gone with it.
    auto* translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("pendara"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void InstallUsersTranslation() {
    const QLocale locale;
    // English is the code's own: nothing to look for.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return;
    const QString programs = QCoreApplication::applicationDirPath();
    for (const char* relative : {PENDARA_INSTALLED_TRANSLATIONS, "../translations"})
        if (InstallTranslation(programs + '/' + QString::fromUtf8(relative), locale)) return;
}

}  // namespace pendara::toolkit
