// The command line's options: which setting each stands for, where paths
// begin, and how the settings a run reads answer with them.
#include "FakeForms.h"

#include "shell/settings/OverriddenSettings.h"
#include "shell/program/RunOptions.h"

#include <gtest/gtest.h>

namespace pirokel {
namespace {

// Feeds argument lists to ParseRunOptions and checks the setting overrides, paths and choices that
// come back, or the usage error. An override is a section, a key and a value as the settings store
// keeps them, so "--colours=16" becomes Transcolor 1, the index of the menu item and not the
// number of colours. Those overrides are what OverriddenSettings lays over the stored settings, as
// the second test shows.
TEST(RunOptionsTest, EachOptionStandsForItsSettingAndPathsKeepTheirOrder)
{
    struct Row {
        std::vector<std::string> arguments;
        std::vector<SettingOverride> overrides;
    };
    const Row rows[] = {
        {{"--colours=16", "a.bmp"}, {{"Option", "Transcolor", "1"}}},
        {{"a.bmp", "--colors=256"}, {{"Option", "Transcolor", "0"}}},
        {{"-c", "16", "a.bmp"}, {{"Option", "Transcolor", "1"}}},
        {{"--overwrite", "a.bmp"}, {{"Option", "FileName", "1"}}},
        {{"--append", "a.bmp"}, {{"Option", "FileName", "0"}}},
        {{"--palette=histogram", "a.bmp"}, {{"Option", "Palette", "0"}}},
        {{"--palette=quality", "a.bmp"}, {{"Option", "Palette", "1"}}},
        {{"--dither=none", "a.bmp"}, {{"Option", "Dither", "0"}}},
        {{"--dither=diffusion", "a.bmp"}, {{"Option", "Dither", "1"}}},
        {{"--dither=ordered", "a.bmp"}, {{"Option", "Dither", "2"}}},
    };
    for (const Row& row : rows) {
        const auto parsed = ParseRunOptions(row.arguments);
        // Asserted because std::get below throws if the result holds the error instead.
        ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << row.arguments[0];
        EXPECT_EQ(std::get<RunOptions>(parsed).overrides, row.overrides) << row.arguments[0];
        EXPECT_EQ(std::get<RunOptions>(parsed).paths, std::vector<std::string>{"a.bmp"}) << row.arguments[0];
    }

    // The first "--" ends the options and is dropped itself. The later "--overwrite", "-c" and
    // second "--" are therefore paths, which is why no override results, while "--no-window"
    // before it still counts.
    const auto ended = std::get<RunOptions>(ParseRunOptions({"-", "b.bmp", "--no-window", "--", "--overwrite", "-c", "--"}));
    EXPECT_EQ(ended.paths, (std::vector<std::string>{"-", "b.bmp", "--overwrite", "-c", "--"}))
        << "a lone dash is a path; after \"--\" every argument is one";
    EXPECT_TRUE(ended.overrides.empty());
    EXPECT_EQ(ended.window, WindowChoice::NoWindow);
    // A request for information needs no path, and help wins here although version was asked for
    // first.
    EXPECT_EQ(std::get<RunOptions>(ParseRunOptions({"--version", "--help"})).information, InformationChoice::Help);
    EXPECT_TRUE(std::holds_alternative<UsageError>(ParseRunOptions({"-c", "16"}))) << "options without a path";
    EXPECT_TRUE(std::holds_alternative<RunOptions>(ParseRunOptions({}))) << "no arguments: the window waits";
}

TEST(RunOptionsTest, OverriddenSettingsAnswerWithTheLastOptionUntilTheSameKeyIsWritten)
{
    test::RecordingSettings file;
    file.WriteSetting("Option", "Transcolor", "0");
    file.WriteSetting("Option", "FileInf", "1");
    // Filling the store through WriteSetting was recorded too, so the record is cleared; what it
    // holds later comes from OverriddenSettings.
    file.writes.clear();
    OverriddenSettings settings(file, {{"Option", "Transcolor", "1"}, {"Option", "Transcolor", "0"}, {"Option", "Dither", "2"}});
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "0") << "the last option given";
    EXPECT_EQ(settings.ReadSetting("Option", "Dither"), "2");
    EXPECT_EQ(settings.ReadSetting("Option", "FileInf"), "1") << "a key no option names comes from the file";
    // Overrides hold for this run only: neither building the object nor reading through it may
    // change the file.
    EXPECT_TRUE(file.writes.empty());

    // A choice made in the menu during the run is written and takes the option's place.
    settings.WriteSetting("Option", "Dither", "1");
    // Had the override stayed in force, this would still read "2" and the menu choice would have
    // no effect until the next start.
    EXPECT_EQ(settings.ReadSetting("Option", "Dither"), "1");
    EXPECT_EQ(file.writes, std::vector<std::string>{"Option/Dither=1"});
}

}  // namespace
}  // namespace pirokel
