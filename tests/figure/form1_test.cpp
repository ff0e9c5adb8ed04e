// The main window: its start state, the keypad, the precision list, the draw
// button with what it stores and what it refuses, and the end of the program.
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "curve/toolkit/msgbox.h"
#include "curve/model/numbers.h"
#include "../screen_pixels.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

// Opens the main window on a default figure state instead of the fixture's 5, 6 and 0.5, so values
// found in the state afterwards were put there by the form.
class Form1Test : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // Must come before Show: the load selects a precision, and that writes the step into this
        // state.
        model::TheFigure() = model::FigureState{};  // as at program start
        form().Show();
        // Focus arrives only after the platform has activated the window, and the focus checks
        // rely on it.
        Settle();
    }
    static Form1& form() { return TheForm1(); }
};

TEST_F(Form1Test, StartsWithFiveSixLowestPrecisionAndFocusInM) {
    EXPECT_EQ(form().Caption(), "リサージュ曲線");
    EXPECT_EQ(form().Text(0).Text(), "5");
    EXPECT_EQ(form().Text(1).Text(), "6");
    EXPECT_EQ(form().Combo1.Text(), "最低");
    EXPECT_EQ(form().Combo1.ListIndex(), 4);
    EXPECT_EQ(model::TheFigure().step, 0.5f) << "the load selects 最低 and that selection sets the step";
    EXPECT_TRUE(form().Text(0).HasFocus());
    EXPECT_EQ(form().FocusIndex(), 0);
    EXPECT_EQ(form().Label3.Caption(), model::kParameterLabelText);
    const std::vector<std::string> entries = {"最高", "高", "中", "低", "最低"};
    // An ASSERT, so that the loop below doesn't ask for entries the list lacks.
    ASSERT_EQ(form().Combo1.ListCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form().Combo1.List(i), entries[static_cast<std::size_t>(i)]);
}

TEST_F(Form1Test, ParameterLabelIsCrispWithTheThreeStemsOfM) {
    QWidget* label = form().Label3.Widget();
    const QImage shown = pendara::testing::OnWhite(label->grab().toImage());
    const QFontMetrics metrics(label->font());
    EXPECT_EQ(metrics.height(), 13) << "the 9 pt face, 12 px at 96 dpi";
    // The dots of the letter m alone: as far right as "X = Cos " is wide, and as wide as the m
    // itself.
    const QRect m(metrics.horizontalAdvance("X = Cos "), 0, metrics.horizontalAdvance('m'), metrics.height());
    EXPECT_EQ(pendara::testing::MostDarkRuns(shown, m), 3);
    EXPECT_EQ(pendara::testing::GreyPixels(shown, shown.rect()), 0) << "black and white, no antialiasing grey";
}

TEST_F(Form1Test, PickingAPrecisionSetsTheStep) {
    for (int i = 0; i < static_cast<int>(model::kPrecisions.size()); ++i) {
        // Picks by position, so the list and model::kPrecisions must keep the same order;
        // reordering one of them breaks the match between label and step.
        form().Combo1.Pick(i);
        EXPECT_EQ(model::TheFigure().step, model::kPrecisions[static_cast<std::size_t>(i)].step) << model::kPrecisions[static_cast<std::size_t>(i)].label;
    }
}

// One keypad scenario: the box to click into, its text, the buttons pressed
// in order, and what the box and the keypad value show afterwards.
struct KeypadRow {
    const char* name;
    // Index of the text box: 0 holds m, 1 holds n.
    int box;
    const char* text;  // nullptr: leave the design text
    // Indexes of the keypad buttons, 0 to 12, in the order of the captions checked further down.
    std::vector<int> keys;
    const char* shown;
    float value;
};

// Buttons that compute start from the text in the box, not from the last full value: √2 is written
// as 1.414214, whose square is 2.0000012, shown as 2.000001. Text is read up to the first
// character that isn't part of a number, so "6abc" is 6 and "abc" is 0. An impossible or too large
// result gives 1: the root of -4, or 1e20 squared, since 1e40 exceeds the float limit of about
// 3.4e38.
const std::vector<KeypadRow> kKeypadRows = {
    {"pi-at-once", 0, nullptr, {5}, "3.141593", 3.141592654f},
    {"root2-then-square-reads-the-text", 1, nullptr, {1, 10}, "2.000001", 2.0000012f},
    {"root-of-minus-four-gives-1", 0, "-4", {11}, "1", 1},
    {"square-of-1e20-overflows-to-1", 0, "1e20", {10}, "1", 1},
    {"ten-times-abc-is-0", 1, "abc", {9}, "0", 0},
    {"tenth-of-6abc", 0, "6abc", {8}, "0.6", 0.6f},
    {"root-of-blank-2.25", 1, " 2.25", {11}, "1.5", 1.5f},
    {"ten-times-a-64-bit-overflow-gives-1", 0, "1e400", {9}, "1", 1},
    {"ten-times-pi-stays-in-the-box", 1, nullptr, {5, 9}, "31.41593", 31.41593f},
    {"clear-gives-1", 0, "123", {12}, "1", 1},
    {"clear-after-an-error", 0, "-1", {11, 12}, "1", 1},
    {"e", 0, nullptr, {0}, "2.718282", 2.718281828f},
    {"root2", 0, nullptr, {1}, "1.414214", 1.41421356f},
    {"root3", 0, nullptr, {2}, "1.732051", 1.7320508f},
    {"root5", 0, nullptr, {3}, "2.236068", 2.236068f},
    {"root-pi", 0, nullptr, {4}, "1.772454", 1.7724539f},
    {"pi", 1, nullptr, {5}, "3.141593", 3.141592654f},
    {"two-pi", 0, nullptr, {6}, "6.283185", 6.283185308f},
    {"golden-ratio", 0, nullptr, {7}, "1.618034", 1.618034f},
    {"clear", 1, nullptr, {12}, "1", 1},
};

TEST_F(Form1Test, KeypadWritesIntoTheBoxThatLastHadTheFocus) {
    for (const KeypadRow& row : kKeypadRows) {
        SCOPED_TRACE(row.name);
        // Puts back the texts that the row before has changed; rows with a nullptr text start from
        // these.
        form().Text(0).SetText("5");
        form().Text(1).SetText("6");
        const int other = 1 - row.box;
        // The other box gets the focus first, so that the next call is a real change of focus even
        // when the row before used the same box.
        form().Text(other).SetFocus();
        form().Text(row.box).SetFocus();
        ASSERT_EQ(form().FocusIndex(), row.box);
        if (row.text) form().Text(row.box).SetText(row.text);
        for (int key : row.keys) form().Suuchi(key).Press();
        EXPECT_EQ(form().Text(row.box).Text(), row.shown);
        // An exact float comparison: the keypad value keeps more than the 7 digits written into
        // the box.
        EXPECT_EQ(form().KeypadValue(), row.value);
        EXPECT_EQ(form().Text(other).Text(), other == 0 ? "5" : "6") << "the other box is left alone";
        EXPECT_EQ(form().FocusIndex(), row.box) << "a keypad button takes the focus but not the focus index";
    }
}

TEST_F(Form1Test, KeypadButtonsAreCaptionedInTheirOrder) {
    const std::vector<std::string> captions = {"e",      "√2",   "√3",   "√5",    "√π",   "π",     "2π",
                                               "黄金比", "10分の1", "10倍", "二乗", "平方根", "クリア"};
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(form().Suuchi(i).Caption(), captions[static_cast<std::size_t>(i)]) << i;
}

// What the draw button stores from the two boxes.
struct DrawRow {
    const char* name;
    const char* m;
    const char* n;
    double storedM;
    float storedN;
};

// An empty box counts as 0, blanks before a number are skipped and letters after it are ignored.
// 1.23456789012345 is stored unchanged in m but rounded to a float in n; 3e38 still fits below the
// float limit.
const std::vector<DrawRow> kDrawRows = {
    {"start-values", "5", "6", 5, 6},
    {"empty-m-is-0", "", "6", 0, 6},
    {"leading-numbers", "-2.5abc", "  3e1", -2.5, 30},
    {"m-keeps-64-bits-n-is-rounded-to-32", "1.23456789012345", "1.23456789012345", 1.23456789012345,
     1.23456789012345f},
    {"huge-but-storable", "1e308", "3e38", 1e308, 3e38f},
};

TEST_F(Form1Test, EnterInEitherBoxDrawsWithTheBoxesNumbers) {
    for (int box : {0, 1}) {
        for (const DrawRow& row : kDrawRows) {
            SCOPED_TRACE(std::string(row.name) + " enter-in-box-" + std::to_string(box));
            form().Text(0).SetText(row.m);
            form().Text(1).SetText(row.n);
            form().Text(box).SetFocus();
            int boards = 0;
            // Set before Enter is pressed, because that call returns only when the board has
            // closed. What the board was opened with can therefore be checked only from in here.
            toolkit::App::SetModalDriver([&](toolkit::Form& shown) {
                ASSERT_EQ(&shown, &TheBoard());
                EXPECT_EQ(QApplication::activeModalWidget(), TheBoard().Widget())
                    << "the main window takes no input while the board is open";
                EXPECT_EQ(model::TheFigure().m, row.storedM);
                EXPECT_EQ(model::TheFigure().n, row.storedN);
                ++boards;
            });
            form().PressEnter();
            // Exactly one: Enter must not open the board twice, and a run in which the driver
            // never saw the board fails too.
            EXPECT_EQ(boards, 1);
            EXPECT_FALSE(TheBoard().IsLoaded()) << "the draw handler returns when the board has closed";
        }
    }
}

// Numbers that their field cannot hold: the board stays closed, a message
// says why, and the box is offered for correction with its text selected.
struct RefusedRow {
    const char* name;
    const char* m;
    const char* n;
    // The box whose number is refused, which must end up with the focus.
    int box;
    const char* message;
};

// 1e400 exceeds a double. 1e39 and -4e38 would fit one, but exceed the float that holds n. With
// both numbers too large, m is reported and n isn't mentioned.
const std::vector<RefusedRow> kRefusedRows = {
    {"m-beyond-64-bits", "1e400", "6", 0, "m の値が大きすぎます。"},
    {"n-beyond-32-bits", "5", "1e39", 1, "n の値が大きすぎます。"},
    {"both-m-first", "1e400", "1e39", 0, "m の値が大きすぎます。"},
    {"negative-n-beyond-32-bits", "5", "-4e38", 1, "n の値が大きすぎます。"},
};

TEST_F(Form1Test, DrawRefusesNumbersTheirFieldCannotHold) {
    for (const RefusedRow& row : kRefusedRows) {
        SCOPED_TRACE(row.name);
        // 7 and 8 appear in no row, so a value stored by mistake would show.
        model::TheFigure().m = 7;
        model::TheFigure().n = 8;
        form().Text(0).SetText(row.m);
        form().Text(1).SetText(row.n);
        // Starts from the box that isn't at fault, so focus on the faulty one afterwards must come
        // from the refusal.
        form().Text(1 - row.box).SetFocus();
        std::vector<std::string> messages;
        bool boardShown = false;
        toolkit::App::SetModalDriver([&](toolkit::Form& shown) {
            // The driver is called for whichever form opens modally; the cast tells a message box
            // from the board.
            if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&shown)) {
                messages.push_back(box->Text());
                EXPECT_EQ(box->Title(), kApplicationTitle);
                // Dismisses the message, so that the draw handler goes on to offer the box for
                // correction.
                box->PressEnter();
            }
            if (&shown == &TheBoard()) boardShown = true;
        });
        form().Command1.Press();
        EXPECT_FALSE(boardShown);
        // Compares the whole list, so a second message would fail as well as a wrong one.
        EXPECT_EQ(messages, std::vector<std::string>{row.message});
        EXPECT_EQ(model::TheFigure().m, 7) << "nothing is stored";
        // In rows where only one number is too large the other must stay unstored too, so both
        // have to be checked before either is written.
        EXPECT_EQ(model::TheFigure().n, 8) << "nothing is stored";
        EXPECT_TRUE(form().Text(row.box).HasFocus());
        EXPECT_EQ(form().FocusIndex(), row.box);
        EXPECT_EQ(form().Text(row.box).SelText(), form().Text(row.box).Text());
    }
}

TEST_F(Form1Test, ClosingTheMainWindowEndsTheProgramAtOnce) {
    struct Row {
        const char* name;
        void (*close)();
    };
    // The lambdas capture nothing, as form() is static, and so convert to plain function pointers.
    const Row rows[] = {
        {"exit-button", [] { form().Command2.Press(); }},
        {"close-box", [] { form().Widget()->close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row has ended the program, and that state must be cleared before the window is
        // shown again.
        if (toolkit::App::Ended()) toolkit::App::ResetForTesting();
        form().Show();
        Settle();
        row.close();
        EXPECT_TRUE(toolkit::App::Ended());
        EXPECT_FALSE(form().IsLoaded());
    }
}

TEST_F(Form1Test, EndingWhileTheBoardIsOpenRunsNoFurtherHandler) {
    // The board is open (modal) when the program ends: its timer gives no
    // more ticks and the draw handler does not go on after the modal wait.
    toolkit::App::SetModalDriver([&](toolkit::Form& shown) {
        ASSERT_EQ(&shown, &TheBoard());
        // Unloading the main window ends the program. Dispatch takes that end, as it would for an
        // event, so the lambda goes on to the checks below.
        toolkit::App::Dispatch([] { TheForm1().Unload(); });
        const float theta = model::TheFigure().theta;
        // Fired by hand after the end; θ must stay put, since a tick that ran would add the step.
        TheBoard().Timer1.Fire();
        EXPECT_EQ(model::TheFigure().theta, theta);
    });
    // The press has to return even though the program ended during its modal wait, and the board
    // must be unloaded by then.
    form().Command1.Press();
    EXPECT_TRUE(toolkit::App::Ended());
    EXPECT_FALSE(TheBoard().IsLoaded());
}

}  // namespace
}  // namespace pendara::figure::testing
