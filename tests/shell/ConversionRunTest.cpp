// Conversion runs against the fake windowing layer and real files: the order
// of a run's steps and lines, its three event points, and drops that arrive
// while a run is busy.
#include "FakeForms.h"

#include "shell/forms/Form1.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace pirokel {
namespace {

using test::FakeForms;
using test::RecordingSettings;
using Lines = std::vector<std::string>;

// The fixture drives form1 through its drop and menu handlers only, and reads the outcome from the
// fake's journal and fields. Each test gets its own folder, settings and forms, so no run sees
// what another test left.
class ConversionRunTest : public testing::Test {
protected:
    // The setting is stored before Load, so that it is there if Load reads it. The journal is
    // cleared last, so a test's entries begin with its own first action.
    ConversionRunTest()
    {
        settings.values.insert_or_assign({"Option", "FileInf"}, "1");
        form1.Load(std::nullopt);
        forms.journal.clear();
    }

    // A small 24-bit picture with a handful of colours.
    std::string MakeTrueColourFile(const std::string& name)
    {
        // The picture is 5 by 3, so (4, 2) is its last pixel. With the fill and the two pixels set
        // below it holds three colours, few enough for either a 256-colour or a 16-colour result.
        test::Picture picture = test::MakePicture(5, 3, {200, 10, 10});
        picture.at(1, 1) = {0, 0, 255};
        picture.at(4, 2) = {10, 240, 20};
        const auto path = directory / name;
        test::WriteFile(path, test::TrueColourBmp(picture));
        return path.string();
    }

    // The journal from the first step of a run on, without the driver's own
    // entries for files.
    Lines RunSteps() const
    {
        // The filter works on prefixes, so "Unload" entries would stay in the list. The journal
        // itself is left as it is, and JournalOf can still be asked about the same run.
        Lines steps;
        for (const std::string& entry : forms.journal)
            if (!entry.starts_with("Move") && !entry.starts_with("Load"))
                steps.push_back(entry);
        return steps;
    }

    // Members are built from top to bottom and destroyed in reverse. The folder comes first, so it
    // outlives everything that might still use a file in it.
    test::TemporaryDirectory directory;
    FakeForms forms;
    RecordingSettings settings;
    std::unique_ptr<ConversionWorkspace> workspace = std::make_unique<ConversionWorkspace>();
    std::ostringstream standardOutput;
    // This member must stay last, because its initialiser uses the four members above it. The
    // clock returns a fixed text, so the start and end lines can be compared whole.
    Form1 form1{forms, settings, *workspace, standardOutput, [] { return std::string("09:05:30"); }};
};

TEST_F(ConversionRunTest, RunShowsBusyLogsStartAndEndAndProcessesEventsAtThreePoints)
{
    // The test makes no such file; the run answers the name with one line and still goes on to its
    // end line.
    form1.Form1OLEDragDrop({Lines{"notes.txt"}});
    EXPECT_EQ(RunSteps(), (Lines{
                              "SetBusyPicture Shown",
                              "ProcessPendingEvents",
                              "Show Form2 modeless",
                              "ClearLog",
                              "AddLogLine 変換開始(09:05:30)",
                              "SelectLogLine 0",
                              "ProcessPendingEvents",
                              "AddLogLine notes.txtは変換できません。",
                              "AddLogLine 変換終了(09:05:30)",
                              "SelectLogLine 2",
                              "ProcessPendingEvents",
                              "SetBusyPicture Hidden",
                          }));
    EXPECT_FALSE(forms.busyPictureShown);
    // The start line is 0, the line for notes.txt is 1 and the end line is 2. The line for the
    // refused file is added without being selected, so the selection goes straight from 0 to 2.
    EXPECT_EQ(forms.selectedLine, 2);
    EXPECT_TRUE(standardOutput.str().empty()) << "only command-line runs write to standard output";
}

TEST_F(ConversionRunTest, ConvertedFileAddsItsSelectedLineBetweenTheDriversTwoEventPoints)
{
    const std::string path = MakeTrueColourFile("photo.bmp");
    form1.Form1OLEDragDrop({Lines{path}});
    const Lines steps = RunSteps();
    const Lines expectedMiddle{"ProcessPendingEvents", "AddLogLine photo.bmp(Full)->photo256.bmp(256)", "SelectLogLine 1", "ProcessPendingEvents",
                               "AddLogLine 変換終了(09:05:30)"};
    // The run of a refused file has 12 steps; a converted file adds two event points and a
    // selection, which makes 15. This is an ASSERT because the range taken next needs at least 12
    // entries.
    ASSERT_EQ(steps.size(), 15u);
    // Steps 0 to 6 are the opening seen in the test above, so step 7 is the first one that belongs
    // to the file.
    EXPECT_EQ(Lines(steps.begin() + 7, steps.begin() + 12), expectedMiddle);
    // Two calls open the run, two belong to the file and one closes the run. The tests below rely
    // on this count to choose their moment.
    EXPECT_EQ(forms.pendingEventCalls, 5);
    EXPECT_TRUE(std::filesystem::exists(directory / "photo256.bmp"));
}

TEST_F(ConversionRunTest, WithTheLogHiddenTheListStillGetsEveryLine)
{
    // The click comes before the clearing, so whatever it does to Form2 itself is not mistaken for
    // a step of the run.
    form1.Menu().Click({OptionGroup::mo, 0});
    forms.journal.clear();
    form1.Form1OLEDragDrop({Lines{"a.txt"}});
    EXPECT_TRUE(forms.JournalOf("Show Form2").empty());
    // The fake fills listLines whether or not Form2 is shown, so this holds the lines a user would
    // find on opening the log later.
    EXPECT_EQ(forms.listLines, (Lines{"変換開始(09:05:30)", "a.txtは変換できません。", "変換終了(09:05:30)"}));
}

TEST_F(ConversionRunTest, OptionPickedDuringARunAppliesToTheNextFile)
{
    const std::string first = MakeTrueColourFile("first.bmp");
    const std::string second = MakeTrueColourFile("second.bmp");
    // At the driver's first event point for the second file the user picks "16色".
    forms.pendingEvent = [&](int call) {
        // Calls 1 and 2 open the run, 3 and 4 belong to first.bmp, and 5 is the first one for
        // second.bmp. The option must therefore be read for each file and not once for the run.
        if (call == 5)
            form1.Menu().Click({OptionGroup::mclor, 1});
    };
    form1.Form1OLEDragDrop({Lines{first, second}});
    // The start and end lines begin with other characters, so the letter after "AddLogLine " is
    // enough to pick out the line of one file.
    EXPECT_EQ(forms.JournalOf("AddLogLine f").front(), "AddLogLine first.bmp(Full)->first256.bmp(256)");
    EXPECT_EQ(forms.JournalOf("AddLogLine s").front(), "AddLogLine second.bmp(Full)->second16.bmp(16)");
}

TEST_F(ConversionRunTest, DropDuringARunIsDeferredToARunOfItsOwn)
{
    const std::string a = MakeTrueColourFile("a.bmp");
    const std::string b = MakeTrueColourFile("b.bmp");
    const std::string c = MakeTrueColourFile("c.bmp");
    const std::string d = MakeTrueColourFile("d.bmp");
    // Two drops arrive at the driver's event point between a.bmp's line and
    // its conversion; nothing of them may happen before the first run ends.
    std::size_t journalAtDrop = 0;
    forms.pendingEvent = [&](int call) {
        // Call 4 is the second event point of a.bmp. The count goes on through the later runs and
        // never returns to 4, so the drops are made just once.
        if (call == 4) {
            journalAtDrop = forms.journal.size();
            form1.Form1OLEDragDrop({Lines{c}});
            form1.Form1OLEDragDrop({Lines{d, "text.txt"}});
            // A drop without a file list is not queued at all: the lines below show three runs,
            // not four.
            form1.Form1OLEDragDrop({std::nullopt});
            EXPECT_EQ(forms.journal.size(), journalAtDrop) << "a deferred drop does nothing yet";
        }
    };
    form1.Form1OLEDragDrop({Lines{a, b}});

    const Lines runLines = forms.JournalOf("AddLogLine");
    // Deferred drops run in the order they came and are not merged. d.bmp and text.txt share a run
    // because they came in one drop.
    EXPECT_EQ(runLines, (Lines{
                            "AddLogLine 変換開始(09:05:30)",
                            "AddLogLine a.bmp(Full)->a256.bmp(256)",
                            "AddLogLine b.bmp(Full)->b256.bmp(256)",
                            "AddLogLine 変換終了(09:05:30)",
                            "AddLogLine 変換開始(09:05:30)",
                            "AddLogLine c.bmp(Full)->c256.bmp(256)",
                            "AddLogLine 変換終了(09:05:30)",
                            "AddLogLine 変換開始(09:05:30)",
                            "AddLogLine d.bmp(Full)->d256.bmp(256)",
                            "AddLogLine text.txtは変換できません。",
                            "AddLogLine 変換終了(09:05:30)",
                        }));
    EXPECT_EQ(forms.JournalOf("ClearLog").size(), 3u);
    // Shown and Hidden alternate, so each run puts the busy picture away before the next one
    // starts.
    EXPECT_EQ(forms.JournalOf("SetBusyPicture"), (Lines{"SetBusyPicture Shown", "SetBusyPicture Hidden", "SetBusyPicture Shown", "SetBusyPicture Hidden",
                                                         "SetBusyPicture Shown", "SetBusyPicture Hidden"}));
    // The four lines are the start, d.bmp, text.txt and the end; each run clears the list before
    // adding its own.
    EXPECT_EQ(forms.listLines.size(), 4u) << "the strip holds the last run's lines";
    for (const char* output : {"a256.bmp", "b256.bmp", "c256.bmp", "d256.bmp"})
        EXPECT_TRUE(std::filesystem::exists(directory / output)) << output;
    EXPECT_FALSE(forms.busyPictureShown);

    // The queue is empty again: the next drop is a run of its own at once.
    forms.pendingEvent = nullptr;
    forms.journal.clear();
    // An empty list is not the same as no list: it still makes a run, with only the start and end
    // lines.
    form1.Form1OLEDragDrop({Lines{}});
    EXPECT_EQ(forms.JournalOf("AddLogLine").size(), 2u);
}

}  // namespace
}  // namespace pirokel
