#pragma once
// The hints of a window's controls: every button, entry box and list has
// one; in English without a translation, in Japanese with the program's
// Japanese one, while the captions it shows stay as they are.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTranslator>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "curve/toolkit/translation.h"

namespace pendara::testing {

struct Shown {
    QString caption, hint;
};

// Each hinted control of the window by its place among them: its caption
// (a button's, the window's) and its tooltip.
inline std::map<std::string, Shown> HintsOf(QWidget* window) {
    std::map<std::string, Shown> out{{"window", {window->windowTitle(), {}}}};
    int i = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;  // a window it owns
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            caption = button->text();
        else if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w))
            continue;
        if (w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) continue;  // the list's own parts
        out[std::to_string(i++) + " " + caption.toStdString()] = {caption, w->toolTip()};
    }
    return out;
}

// Opens the window with `open`, reads it, closes it with `close`; then the
// same under the Japanese translation.
inline void ExpectHintsInBothLanguages(const std::function<QWidget*()>& open, const std::function<void()>& close) {
    const std::map<std::string, Shown> english = HintsOf(open());
    close();
    QTranslator* japanese = toolkit::InstallTranslation(PENDARA_TRANSLATIONS_DIR, QLocale(QLocale::Japanese));
    ASSERT_NE(japanese, nullptr) << "no pendara_ja.qm in " << PENDARA_TRANSLATIONS_DIR;
    const std::map<std::string, Shown> translated = HintsOf(open());
    close();
    QCoreApplication::removeTranslator(japanese);
    delete japanese;

    const QRegularExpression kana("[\u3040-\u30ff]");
    ASSERT_EQ(english.size(), translated.size());
    EXPECT_GT(english.size(), 1u);
    for (const auto& [control, shown] : english) {
        const Shown& ja = translated.at(control);
        EXPECT_EQ(ja.caption, shown.caption) << control << ": captions stay as they are";
        if (control == "window") continue;
        EXPECT_FALSE(shown.hint.isEmpty()) << control << ": no hint";
        EXPECT_TRUE(shown.hint.contains(QRegularExpression("^[A-Za-z]"))) << control << ": " << shown.hint.toStdString();
        EXPECT_TRUE(ja.hint.contains(kana)) << control << ": no Japanese for " << shown.hint.toStdString();
    }
}

}  // namespace pendara::testing
