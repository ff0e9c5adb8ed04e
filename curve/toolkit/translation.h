#pragma once
// The hints' translations: English in the code, the user's language from
// Qt's translation files (pendara_LANG.qm) where the program has one. The
// windows' captions and messages are never translated. Only the toolkit
// (and its tests) see this header.

#include <QLocale>
#include <QString>
#include <string>

class QTranslator;

namespace pendara::toolkit {

// The translation of an English hint, or the hint itself.
QString Translated(const std::string& english);

// Installs the translation for `locale` from `folder`, once the
// application object is there (which owns it); none where the folder has
// none for it (English).
QTranslator* InstallTranslation(const QString& folder, const QLocale& locale);

// The translation for the language of the user's messages, looked for
// beside the programs: where an install puts it, then where a build leaves
// it. Nothing is looked for where that language is English.
void InstallUsersTranslation();

}  // namespace pendara::toolkit
