// The behaviour of the forms against the fake windowing layer: start-up,
// the mouse buttons, the popup menu's rules, the log strip, the About box,
// Exit and the command-line start.
#include "FakeForms.h"

#include "shell/forms/Form1.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace pirokel {
namespace {

using test::FakeForms;
using test::ProgramEnded;
using test::RecordingSettings;
using Lines = std::vector<std::string>;

// Drives one Form1 through fakes for the windowing layer and the settings store, then compares
// what they recorded with the expected text. A test puts any stored values in place before it
// calls Start, because Load reads them there, and afterwards sends mouse, key, menu or drop events
// to the form. Window calls collect in forms.journal in order, setting writes in settings.writes,
// and log text in forms.listLines and standardOutput. The end of the program arrives as a
// ProgramEnded exception that carries the exit status. Tests that vary the stored values by row
// build fresh fakes and a fresh form for each row.
class MainWindowBehaviourTest : public testing::Test {
protected:
    // With nullopt Load returns and the form waits for events. With paths the run happens inside
    // Load and the program ends there, so StartWithPaths is the one to call when the exit status
    // matters.
    void Start(std::optional<std::vector<std::string>> commandLinePaths = std::nullopt)
    {
        form1->Load(commandLinePaths);
    }

    // Starts with paths and returns the exit status the program ends with.
    int StartWithPaths(std::vector<std::string> paths)
    {
        try {
            Start(std::move(paths));
        } catch (const ProgramEnded& ended) {
            return ended.exitStatus;
        }
        // Reached only when Load returned normally. ADD_FAILURE is used because FAIL() returns
        // without a value and so does not compile in a function returning int; the -1 matches no
        // status the callers expect.
        ADD_FAILURE() << "a command-line start must end the program";
        return -1;
    }

    // Read afresh from the menu at each call, so a test can call it after every pick. Indexes 0 to
    // 4 stand for mclor, mf, mo, mpal and mdit.
    Lines Marks() { return MarksOf(form1->Menu()); }

    // One text a group, in the table's order: "x" for each item that carries
    // the mark, "-" for each that does not.
    static Lines MarksOf(const frmMenu& menu)
    {
        Lines marks;
        for (const OptionGroupRow& row : optionGroups) {
            std::string group;
            // The text is as long as the group, so mdit with its last item marked gives "--x". An
            // old mark that was not taken off would show as a second x, which a check of the
            // picked item alone would miss.
            for (int item = 0; item < row.ItemCount(); ++item)
                group += menu.Checked(row.group, item) ? "x" : "-";
            marks.push_back(group);
        }
        return marks;
    }

    // Goes straight into the stored values and not through WriteSetting, so settings.writes stays
    // empty and later holds only what the form itself wrote.
    void SetOption(const std::string& key, const std::string& value) { settings.values[{"Option", key}] = value; }

    FakeForms forms;
    RecordingSettings settings;
    std::unique_ptr<ConversionWorkspace> workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    // Must stay the last member: it is built from references to the four above it, so they have to
    // exist before it and outlive it. The clock is fixed so that the times in the log lines can be
    // compared as text.
    std::unique_ptr<Form1> form1 = std::make_unique<Form1>(forms, settings, *workspace, standardOutput, [] { return std::string("12:34:56"); });
};

// With nothing stored, a missing position reads as 0 and a missing option as item 0. The journal
// is compared whole, so the order counts too: the form is moved before it is shown, and its region
// is set last.
TEST_F(MainWindowBehaviourTest, FirstStartPlacesTheDiscAtTheCornerAndWritesEachOptionAsZero)
{
    Start();
    EXPECT_EQ(forms.journal, (Lines{"Load Form1", "Move Form1 0 0", "Show Form1 modeless", "Resize Form1 480 480", "SetRegion Form1 16"}));
    EXPECT_EQ(settings.writes, (Lines{"Option/Transcolor=0", "Option/FileName=0", "Option/FileInf=0", "Option/Palette=0", "Option/Dither=0"}));
    EXPECT_EQ(Marks(), (Lines{"x-", "x-", "x-", "x-", "x--"}));
    EXPECT_EQ(forms.region.size(), 16u);
}

// Text after a leading number is ignored, so "300.5 twips" gives 300.5, and the fraction is kept.
TEST_F(MainWindowBehaviourTest, StoredPositionIsRestoredAsSinglePrecisionTwips)
{
    settings.values[{"Location", "Left"}] = "1500";
    settings.values[{"Location", "Top"}] = "300.5 twips";
    Start();
    EXPECT_EQ(forms.JournalOf("Move Form1"), Lines{"Move Form1 1500 300.5"});

    // Held to the largest single first, then brought onto the screen.
    RecordingSettings unreadable;
    // Text with no leading number reads as 0. The huge top ends at the lowest place where the disc
    // is still fully visible: 14400 for the screen less 480 for the disc is 13920.
    unreadable.values[{"Location", "Left"}] = "left";
    unreadable.values[{"Location", "Top"}] = "1e300";
    FakeForms otherForms;
    Form1 other(otherForms, unreadable, *workspace, standardOutput, [] { return std::string(); });
    other.Load(std::nullopt);
    EXPECT_EQ(otherForms.JournalOf("Move Form1"), Lines{"Move Form1 0 13920"});
}

// The same value is stored under all five keys, so each row shows how the groups differ in reading
// it. With "2", mclor takes its second item because the number is not zero, mf, mo and mpal fall
// back to item 0 because they have no item 2, and mdit marks its third. With "0.5", mdit rounds to
// 0 while mclor still sees a number other than zero.
TEST_F(MainWindowBehaviourTest, OptionValuesSetOneMarkPerGroupConsistentWithTheConversion)
{
    struct Row {
        const char* value;
        Lines marks;  // mclor, mf, mo, mpal, mdit
    };
    const Row rows[] = {
        {"0", {"x-", "x-", "x-", "x-", "x--"}},
        {"1", {"-x", "-x", "-x", "-x", "-x-"}},
        {"1 (set by hand)", {"-x", "-x", "-x", "-x", "-x-"}},
        {"1.4", {"-x", "-x", "-x", "-x", "-x-"}},
        {"2", {"-x", "x-", "x-", "x-", "--x"}},
        // Names no item: the colour group follows the conversion (any non-zero
        // number means 16 colours); overwriting, the strip and the quality
        // modes need exactly their item.
        {"7", {"-x", "x-", "x-", "x-", "x--"}},
        {"-1", {"-x", "x-", "x-", "x-", "x--"}},
        {"1.5", {"-x", "x-", "x-", "x-", "--x"}},  // halves go to the even neighbour
        {"0.5", {"-x", "x-", "x-", "x-", "x--"}},
        {"99999", {"-x", "x-", "x-", "x-", "x--"}},
        {"abc", {"x-", "x-", "x-", "x-", "x--"}},
    };
    for (const Row& row : rows) {
        FakeForms rowForms;
        RecordingSettings rowSettings;
        for (const OptionGroupRow& option : optionGroups)
            rowSettings.values[{std::string(option.section), std::string(option.key)}] = row.value;
        Form1 form(rowForms, rowSettings, *workspace, standardOutput, [] { return std::string(); });
        form.Load(std::nullopt);
        EXPECT_EQ(MarksOf(form.Menu()), row.marks) << "value " << row.value;
        EXPECT_TRUE(rowSettings.writes.empty()) << "a value that is there is not rewritten: " << row.value;
    }
}

// FileName is present but empty and the last three keys are absent; both cases are written as 0.
// Transcolor holds a value, so no write appears for it and its mark follows that value.
TEST_F(MainWindowBehaviourTest, OnlyEmptyValuesAreRewrittenAsZero)
{
    SetOption("Transcolor", "1");
    SetOption("FileName", "");
    Start();
    EXPECT_EQ(settings.writes, (Lines{"Option/FileName=0", "Option/FileInf=0", "Option/Palette=0", "Option/Dither=0"}));
    EXPECT_EQ(Marks(), (Lines{"-x", "x-", "x-", "x-", "x--"}));
}

TEST_F(MainWindowBehaviourTest, MenuTreeHasEveryCaptionSeparatorAndMark)
{
    SetOption("Transcolor", "1");
    SetOption("Dither", "2");
    Start();
    // An empty pick stands for a menu closed without a choice, so the tree can be looked at
    // without running a handler.
    forms.menuPicks.push_back(std::nullopt);
    form1->Form1MouseDown(MouseButton::Right);
    // Has to stop the test here, since the next line dereferences lastMenu.
    ASSERT_TRUE(forms.lastMenu);
    const MenuItem& root = *forms.lastMenu;
    Lines top;
    for (const MenuItem& item : root.children)
        top.push_back(item.name + ":" + item.caption);
    EXPECT_EQ(top, (Lines{"mcl:減色", "mofn:出力ファイル名", "mol:出力結果", "mpl:パレット", "mdi:ディザ", "sep11:-", "mver:バージョン情報",
                          "sep001:-", "mend:終了"}));

    Lines items;
    // The first five children are the option groups; the separators and the two commands after
    // them have no items to list. The number in brackets is the index a pick carries, which is
    // what the click handlers receive.
    for (std::size_t i = 0; i < 5; ++i)
        for (const MenuItem& item : root.children[i].children)
            items.push_back(item.name + "(" + std::to_string(item.pick->index) + "):" + item.caption + (item.checked ? " checked" : ""));
    EXPECT_EQ(items, (Lines{"mclor(0):256色", "mclor(1):16色 checked", "mf(0):後ろに色数を付加して作成 checked", "mf(1):元のファイルを上書き",
                            "mo(0):結果を表示しない checked", "mo(1):結果を表示する", "mpal(0):標準 checked", "mpal(1):高画質",
                            "mdit(0):なし", "mdit(1):誤差拡散", "mdit(2):規則ディザ checked"}));
    // A command has no items to choose between, so its pick carries index 0. A separator carries
    // no pick at all.
    EXPECT_EQ(root.children[6].pick, (MenuPick{MenuCommand::mver, 0}));
    EXPECT_EQ(root.children[8].pick, (MenuPick{MenuCommand::mend, 0}));
    EXPECT_FALSE(root.children[5].pick);
}

// The middle button does not even take the focus. The other two take it first and then start the
// drag or open the menu. Here the menu entry has no position; one opened from the keyboard is
// journaled with its coordinates.
TEST_F(MainWindowBehaviourTest, EachButtonDoesItsOwnThing)
{
    Start();
    forms.journal.clear();
    form1->Form1MouseDown(MouseButton::Middle);
    EXPECT_TRUE(forms.journal.empty());
    form1->Form1MouseDown(MouseButton::Left);
    EXPECT_EQ(forms.journal, (Lines{"SetFocus Form1", "BeginDrag Form1"}));
    forms.journal.clear();
    forms.menuPicks.push_back(MenuPick{OptionGroup::mclor, 1});
    form1->Form1MouseDown(MouseButton::Right);
    EXPECT_EQ(forms.journal, (Lines{"SetFocus Form1", "PopupMenu"}));
    EXPECT_EQ(settings.writes.back(), "Option/Transcolor=1");
}

// Works on the menu directly, without the popup, and checks after each click that the mark and the
// stored value agree. No save step follows, so a choice is kept even if the program stops right
// afterwards.
TEST_F(MainWindowBehaviourTest, EachPickMovesTheMarkAndWritesAtOnce)
{
    Start();
    settings.writes.clear();
    frmMenu& menu = form1->Menu();
    menu.Click({OptionGroup::mclor, 1});
    EXPECT_EQ(Marks()[0], "-x");
    EXPECT_EQ(settings.writes.back(), "Option/Transcolor=1");
    menu.Click({OptionGroup::mf, 1});
    EXPECT_EQ(Marks()[1], "-x");
    EXPECT_EQ(settings.writes.back(), "Option/FileName=1");
    menu.Click({OptionGroup::mo, 1});
    EXPECT_EQ(Marks()[2], "-x");
    EXPECT_EQ(settings.writes.back(), "Option/FileInf=1");
    menu.Click({OptionGroup::mpal, 1});
    EXPECT_EQ(Marks()[3], "-x");
    EXPECT_EQ(settings.writes.back(), "Option/Palette=1");
    menu.Click({OptionGroup::mdit, 2});
    EXPECT_EQ(Marks()[4], "--x");
    EXPECT_EQ(settings.writes.back(), "Option/Dither=2");
    // Moves between two items other than 0, which only the group of three allows; the mark must
    // leave the third item as it enters the second.
    menu.Click({OptionGroup::mdit, 1});
    EXPECT_EQ(Marks()[4], "-x-");
    menu.Click({OptionGroup::mclor, 1});  // the marked item again writes the same value
    EXPECT_EQ(Marks()[0], "-x");
    menu.Click({OptionGroup::mclor, 0});
    menu.Click({OptionGroup::mf, 0});
    menu.Click({OptionGroup::mo, 0});
    menu.Click({OptionGroup::mpal, 0});
    menu.Click({OptionGroup::mdit, 0});
    EXPECT_EQ(Marks(), (Lines{"x-", "x-", "x-", "x-", "x--"}));
    // Twelve clicks give twelve writes in click order. The repeated click on mclor item 1 is among
    // them, so writes are not skipped when the value is unchanged.
    EXPECT_EQ(settings.writes, (Lines{"Option/Transcolor=1", "Option/FileName=1", "Option/FileInf=1", "Option/Palette=1", "Option/Dither=2",
                                      "Option/Dither=1", "Option/Transcolor=1", "Option/Transcolor=0", "Option/FileName=0",
                                      "Option/FileInf=0", "Option/Palette=0", "Option/Dither=0"}));
}

TEST_F(MainWindowBehaviourTest, ShowingTheLogWaitsForTheNextRunAndHidingItClosesAShownStrip)
{
    Start();
    forms.journal.clear();
    form1->Menu().Click({OptionGroup::mo, 1});
    EXPECT_TRUE(forms.JournalOf("Show").empty()) << "nothing is shown at once";
    // A drop without files is still a run, which makes it the cheapest way to have the strip
    // loaded and shown.
    form1->Form1OLEDragDrop({Lines{}});
    EXPECT_EQ(forms.JournalOf("Show Form2"), Lines{"Show Form2 modeless"});
    EXPECT_TRUE(forms.State(FormId::Form2).shown);

    forms.journal.clear();
    form1->Menu().Click({OptionGroup::mo, 0});
    EXPECT_EQ(forms.JournalOf("Unload"), Lines{"Unload Form2"});
    EXPECT_FALSE(forms.State(FormId::Form2).loaded);

    // Not shown: the test of its visibility loads it hidden, and nothing shows.
    // The disc is at the top edge, so the strip goes below it.
    forms.journal.clear();
    form1->Menu().Click({OptionGroup::mo, 0});
    EXPECT_EQ(forms.journal, (Lines{"Load Form2", "Move Form2 0 480"}));
}

// The strip is 255 twips high, so above a disc at 4500 its top is 4500 - 255 = 4245, and after the
// disc has moved to 7500 it is 7245.
TEST_F(MainWindowBehaviourTest, StripIsPlacedAboveTheDiscOnlyWhenItLoads)
{
    settings.values[{"Location", "Left"}] = "3000";
    settings.values[{"Location", "Top"}] = "4500";
    SetOption("FileInf", "1");
    Start();
    form1->Form1OLEDragDrop({Lines{}});
    EXPECT_EQ(forms.JournalOf("Move Form2"), Lines{"Move Form2 3000 4245"});

    // The disc moves; the strip stays where it is until it is loaded anew.
    forms.Move(FormId::Form1, 6000, 7500);
    form1->Form1OLEDragDrop({Lines{}});
    // Counts the moves since the start of the test: still one, although a second run has taken
    // place with the disc elsewhere.
    EXPECT_EQ(forms.JournalOf("Move Form2").size(), 1u);
    // A double click on the list unloads the strip instead of hiding it, which is why the next run
    // has to load and place it again.
    form1->List1DblClick();
    EXPECT_FALSE(forms.State(FormId::Form2).loaded);
    EXPECT_TRUE(forms.listLines.empty()) << "its lines are gone";
    form1->Form1OLEDragDrop({Lines{}});
    EXPECT_EQ(forms.JournalOf("Move Form2"), (Lines{"Move Form2 3000 4245", "Move Form2 6000 7245"}));
    // Only the latest run's two lines remain, as the earlier ones went with the unloaded strip.
    EXPECT_EQ(forms.listLines, (Lines{"変換開始(12:34:56)", "変換終了(12:34:56)"}));
}

// Sizes behind the numbers, in twips: the disc is 480 by 480 and the strip 4230 by 255. The strip
// goes above the disc if it fits on the disc's screen, otherwise below. Under the panel 360 - 255
// = 105 lies above the usable top of 360, so it goes to 360 + 480 = 840. At the right edge its
// left is held to 19200 - 4230 = 14970.
TEST_F(MainWindowBehaviourTest, DiscAndStripAreKeptOnTheScreensAndVisiblePositionsStayExactlyAsStored)
{
    // The four numbers are left, top, width and height; the flag marks the primary screen. Here 24
    // pixels of 15 twips make the top 360 and leave 14040 of the height.
    const ScreenArea belowPanel{{0, 360, 19200, 14040}, true};  // a panel of 24 pixels at the top
    const ScreenArea left{{-19200, 0, 19200, 14400}, false};
    const ScreenArea primaryRight{{0, 0, 19200, 14400}, true};
    const ScreenArea secondRight{{19200, 0, 19200, 14400}, false};
    struct Row {
        const char* name;
        std::vector<ScreenArea> screens;
        const char* left;
        const char* top;
        Lines moves;  // of the disc, then of the strip
    };
    // In the row across two screens, a disc at 19000 has 200 twips on the first screen and 280 on
    // the second, so it moves to 19200. In the last row 38400 - 480 = 37920 is the furthest left
    // edge for the disc, and 38400 - 4230 = 34170 for the strip.
    const Row rows[] = {
        {"first start under a top panel: the strip goes below", {belowPanel}, "", "", {"Move Form1 0 360", "Move Form2 0 840"}},
        {"visible positions stay exactly, the strip above", {belowPanel}, "1234.5", "6789.25", {"Move Form1 1234.5 6789.25", "Move Form2 1234.5 6534.25"}},
        {"near the right edge the strip is shifted left", {primaryRight}, "18600", "3000", {"Move Form1 18600 3000", "Move Form2 14970 2745"}},
        {"partly past the right edge the disc is moved in", {primaryRight}, "19000", "3000", {"Move Form1 18720 3000", "Move Form2 14970 2745"}},
        {"on a monitor that is gone: onto the primary screen", {left, primaryRight}, "45000", "-9000", {"Move Form1 18720 0", "Move Form2 14970 480"}},
        {"on the screen to the left of the primary one", {left, primaryRight}, "-5000", "3000", {"Move Form1 -5000 3000", "Move Form2 -5000 2745"}},
        {"across two screens: into the one it overlaps most", {primaryRight, secondRight}, "19000", "3000", {"Move Form1 19200 3000", "Move Form2 19200 2745"}},
        {"the strip stays on the disc's screen", {primaryRight, secondRight}, "38000", "3000", {"Move Form1 37920 3000", "Move Form2 34170 2745"}},
    };
    for (const Row& row : rows) {
        FakeForms rowForms;
        rowForms.screens = row.screens;
        RecordingSettings rowSettings;
        // An empty left means a first start: both keys stay absent, so a row must leave left and
        // top empty together.
        if (*row.left != 0) {
            rowSettings.values[{"Location", "Left"}] = row.left;
            rowSettings.values[{"Location", "Top"}] = row.top;
        }
        rowSettings.values[{"Option", "FileInf"}] = "1";
        Form1 form(rowForms, rowSettings, *workspace, standardOutput, [] { return std::string(); });
        form.Load(std::nullopt);
        form.Form1OLEDragDrop({Lines{}});
        Lines moves = rowForms.JournalOf("Move Form1");
        for (const std::string& move : rowForms.JournalOf("Move Form2"))
            moves.push_back(move);
        EXPECT_EQ(moves, row.moves) << row.name;

        // Exit writes where the disc is, not what was stored.
        rowSettings.writes.clear();
        EXPECT_THROW(form.Menu().Click({MenuCommand::mend, 0}), ProgramEnded);
        const std::string& placed = row.moves[0];
        // Searching from index 6 skips the space after "Move" and finds the one after "Form1". For
        // "Move Form1 0 360" leftAt is 11 and topAt 13, which gives "0" and "360".
        const std::size_t leftAt = placed.find(' ', 6) + 1;
        const std::size_t topAt = placed.find(' ', leftAt) + 1;
        EXPECT_EQ(rowSettings.writes, (Lines{"Location/Left=" + placed.substr(leftAt, topAt - 1 - leftAt), "Location/Top=" + placed.substr(topAt)}))
            << row.name;
    }
}

TEST_F(MainWindowBehaviourTest, AboutBoxOpensCentredAndModalAndCloses)
{
    Start();
    forms.journal.clear();
    // Runs while the modal Show is still in progress, so the box has to be closed from inside it.
    // Code placed after the Click would come too late.
    forms.whileModal = [&](FormId form) {
        EXPECT_EQ(form, FormId::frm_Version);
        form1->Command1Click();
    };
    form1->Menu().Click({MenuCommand::mver, 0});
    // 19200 x 14400 screen, box 4035 x 1530 with its frame.
    EXPECT_EQ(forms.journal, (Lines{"Load frm_Version", "Move frm_Version 7582.5 6435", "Show frm_Version modal", "Unload frm_Version"}));

    // The close box closes it the same way, and it opens afresh.
    forms.journal.clear();
    forms.whileModal = [&](FormId form) { form1->QueryUnload(form); };
    form1->Menu().Click({MenuCommand::mver, 0});
    EXPECT_EQ(forms.JournalOf("Unload"), Lines{"Unload frm_Version"});
    EXPECT_EQ(forms.JournalOf("Load"), Lines{"Load frm_Version"});

    // Escape closes it, as it closes a dialog box; other keys do not.
    forms.journal.clear();
    // Escape has to come last: the keys before it must leave the box loaded, and the check between
    // them would otherwise look at a closed one.
    forms.whileModal = [&](FormId form) {
        form1->KeyDown(form, Key::Other, ShiftState::Released);
        form1->KeyDown(form, Key::F10, ShiftState::Held);
        EXPECT_TRUE(forms.State(FormId::frm_Version).loaded);
        form1->KeyDown(form, Key::Escape, ShiftState::Released);
    };
    form1->Menu().Click({MenuCommand::mver, 0});
    EXPECT_EQ(forms.JournalOf("Unload"), Lines{"Unload frm_Version"});
    EXPECT_TRUE(forms.JournalOf("still loaded").empty());
}

// A key press has no pointer position, so the menu opens at the centre of the disc: 3000 + 240 and
// 4500 + 240. The same key on the strip does nothing, so the form that received the key counts as
// well.
TEST_F(MainWindowBehaviourTest, MenuKeyAndShiftF10OpenThePopupAtTheDisc)
{
    settings.values[{"Location", "Left"}] = "3000";
    settings.values[{"Location", "Top"}] = "4500";
    Start();
    struct Row {
        const char* name;
        FormId form;
        Key key;
        ShiftState shift;
        Lines journal;
    };
    const Row rows[] = {
        {"Menu key", FormId::Form1, Key::Menu, ShiftState::Released, {"PopupMenu at 3240 4740"}},
        {"Shift+Menu key", FormId::Form1, Key::Menu, ShiftState::Held, {"PopupMenu at 3240 4740"}},
        {"Shift+F10", FormId::Form1, Key::F10, ShiftState::Held, {"PopupMenu at 3240 4740"}},
        {"F10 alone", FormId::Form1, Key::F10, ShiftState::Released, {}},
        {"Escape on the disc", FormId::Form1, Key::Escape, ShiftState::Released, {}},
        {"another key", FormId::Form1, Key::Other, ShiftState::Held, {}},
        {"Menu key on the strip", FormId::Form2, Key::Menu, ShiftState::Released, {}},
    };
    for (const Row& row : rows) {
        forms.journal.clear();
        form1->KeyDown(row.form, row.key, row.shift);
        EXPECT_EQ(forms.journal, row.journal) << row.name;
    }
    // A pick made from the keyboard runs its handler as one made with the mouse.
    forms.menuPicks.push_back(MenuPick{OptionGroup::mf, 1});
    form1->KeyDown(FormId::Form1, Key::Menu, ShiftState::Released);
    EXPECT_EQ(settings.writes.back(), "Option/FileName=1");
}

TEST_F(MainWindowBehaviourTest, ExitWritesLeftThenTopAndEnds)
{
    Start();
    // Moved through the windowing layer, as a drag would do it, and not through Form1. Exit must
    // therefore ask for the current position and cannot rely on the one it set at the start.
    forms.Move(FormId::Form1, 1500, 2250);
    settings.writes.clear();
    forms.journal.clear();
    // Written as try and catch, not EXPECT_THROW, because the exit status has to be read from the
    // exception.
    try {
        form1->Menu().Click({MenuCommand::mend, 0});
        FAIL() << "Exit ends the program";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exitStatus, 0);
    }
    EXPECT_EQ(settings.writes, (Lines{"Location/Left=1500", "Location/Top=2250"}));
    EXPECT_EQ(forms.journal, (Lines{"Unload Form1", "EndProgram 0"}));
}

TEST_F(MainWindowBehaviourTest, ClosedByTheWindowSystemItWritesItsPositionAndEnds)
{
    Start();
    // A negative and a fractional position are both written as they are; fitting to the screen
    // belongs to the next start, not to the exit.
    forms.Move(FormId::Form1, -75, 12.5);
    settings.writes.clear();
    EXPECT_THROW(form1->QueryUnload(FormId::Form1), ProgramEnded);
    EXPECT_EQ(settings.writes, (Lines{"Location/Left=-75", "Location/Top=12.5"}));
}

// A file of a kind that cannot be converted gets a line in the log but leaves the status at 0. The
// strip and the standard output receive the same lines in the same order.
TEST_F(MainWindowBehaviourTest, CommandLineRunConvertsEndsAndWritesNoPosition)
{
    SetOption("FileInf", "1");
    EXPECT_EQ(StartWithPaths({"notes.txt", "a b.doc"}), 0);
    EXPECT_EQ(forms.listLines, (Lines{"変換開始(12:34:56)", "notes.txtは変換できません。", "a b.docは変換できません。", "変換終了(12:34:56)"}));
    EXPECT_EQ(standardOutput.str(), "変換開始(12:34:56)\nnotes.txtは変換できません。\na b.docは変換できません。\n変換終了(12:34:56)\n");
    EXPECT_EQ(forms.journal.back(), "EndProgram 0");
    EXPECT_EQ(forms.JournalOf("Show Form2").size(), 1u);
    EXPECT_TRUE(forms.JournalOf("Unload").empty()) << "the program ends without unloading its forms";
    // The user placed no window in such a run, so a position stored earlier must survive it.
    for (const std::string& write : settings.writes)
        EXPECT_FALSE(write.starts_with("Location")) << write;
}

TEST_F(MainWindowBehaviourTest, CommandLineRunWithAnUnreadableFileEndsWithStatusOne)
{
    EXPECT_EQ(StartWithPaths({"/nonexistent/dir/missing.bmp"}), 1);
    // The start line, one line for the file and the end line. The size is asserted because the
    // next check reads index 1, where the name stands without its directory.
    ASSERT_EQ(forms.listLines.size(), 3u);
    EXPECT_TRUE(forms.listLines[1].starts_with("missing.bmp")) << forms.listLines[1];
    // An empty list of paths still makes a run with its two lines.
    FakeForms otherForms;
    RecordingSettings otherSettings;
    std::ostringstream otherOutput;
    Form1 other(otherForms, otherSettings, *workspace, otherOutput, [] { return std::string("00:00:00"); });
    try {
        // An empty list differs from nullopt: it asks for a run over no files, while nullopt asks
        // for none.
        other.Load(Lines{});
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exitStatus, 0);
    }
    EXPECT_EQ(otherOutput.str(), "変換開始(00:00:00)\n変換終了(00:00:00)\n");
}

// The region is set during the start, before the paths are looked at, so a failure there leaves
// both logs empty. Status 3 keeps it apart from the 1 of an unreadable file.
TEST_F(MainWindowBehaviourTest, ShapingFailureEndsTheStartBeforeAnyRun)
{
    forms.regionApplies = false;
    EXPECT_EQ(StartWithPaths({"notes.txt"}), 3);
    EXPECT_EQ(forms.JournalOf("MessageBox"), Lines{"MessageBox Pirokel: ウィンドウの整形に失敗しました。"});
    EXPECT_EQ(forms.journal.back(), "EndProgram 3");
    EXPECT_TRUE(forms.listLines.empty());
    EXPECT_TRUE(standardOutput.str().empty());
    for (const std::string& write : settings.writes)
        EXPECT_FALSE(write.starts_with("Location")) << write;
}

}  // namespace
}  // namespace pirokel
