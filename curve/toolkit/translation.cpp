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
    // The languages of the user's messages (LANGUAGE, LC_ALL, LC_MESSAGES,
    // LANG); where the first is English, the code's own, nothing is looked for.
    const QLocale locale;
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty() || languages.front() == QLatin1String("C") ||
        languages.front().startsWith(QLatin1String("en")))
        return;
    const QString programs = QCoreApplication::applicationDirPath();
    for (const char* relative : {PENDARA_INSTALLED_TRANSLATIONS, "../translations"})
        if (InstallTranslation(programs + '/' + QString::fromUtf8(relative), locale)) return;
}

}  // namespace pendara::toolkit
