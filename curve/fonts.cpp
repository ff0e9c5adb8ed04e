/*
 * Enters each Gothic family in Qt's application-wide substitution table under both its full-width
 * and its ASCII spelling, so a request by either name finds the same replacement.
 */
#include "curve/fonts.h"

#include <QFont>
#include <QString>

namespace pendara {

void InstallFontSubstitutes() {
    const QString fixed = QStringLiteral("IPAGothic");
    const QString proportional = QStringLiteral("IPAPGothic");
    QFont::insertSubstitution(QString::fromUtf8(kFixedGothic), fixed);
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), fixed);
    QFont::insertSubstitution(QString::fromUtf8(kProportionalGothic), proportional);
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), proportional);
}

}  // namespace pendara
