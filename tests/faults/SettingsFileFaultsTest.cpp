// The settings file in a state the program never leaves it in: read only, a
// directory in its place, or garbage bytes. Reads give what can be read, the
// defaults where nothing can; a write that cannot be made leaves the file as
// it was, without a word; and a true-colour file dropped meanwhile converts
// as the setting read says.

#include "driver/ConversionDriver.h"
#include "shell/settings/IniSettings.h"
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string directoryMark = "<directory>";

// The driver's view of the shell, with the settings read from the file.
struct SettingsShell final : DriverShell {
    explicit SettingsShell(Settings& store) : settings(store) {}
    Settings& settings;
    std::vector<std::string> lines;

    bool ColourCountAppended() override { return true; }
    void AddLogLine(const std::string& text, LogSelection) override { lines.push_back(text); }
    void ProcessPendingEvents() override {}
    std::string ReadSetting(const std::string& section, const std::string& key) override
    {
        return settings.ReadSetting(section, key);
    }
};

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::map<std::string, std::string> FilesIn(const fs::path& directory)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string content = directoryMark;
        if (!entry.is_directory())
            content = Text(ReadFile(entry.path()));
        files[entry.path().filename().string()] = content;
    }
    return files;
}

// What the settings gave, in the order asked: Transcolor as read; the names
// of the files the driver left beside a 24-bit picture; Transcolor after a
// write of "0"; then every entry of the settings directory with its content.
std::vector<std::string> UseSettings(const fs::path& settingsDirectory, const fs::path& pictures)
{
    IniSettings settings([&] { return settingsDirectory / "pirokel"; });
    std::vector<std::string> records{settings.ReadSetting("Option", "Transcolor")};

    const fs::path photo = pictures / "photo.bmp";
    WriteFile(photo, TrueColourBmp(MakePicture(4, 3, {9, 8, 7})));
    auto workspace = std::make_unique<ConversionWorkspace>();
    SettingsShell shell(settings);
    ConversionDriver(*workspace, shell).ConvertDroppedFile(photo.string());
    std::string written;
    for (const auto& [name, content] : FilesIn(pictures))
        written += name + " ";
    records.push_back(written);

    settings.WriteSetting("Option", "Transcolor", "0");
    records.push_back(settings.ReadSetting("Option", "Transcolor"));
    for (const auto& [name, content] : FilesIn(settingsDirectory)) {
        records.push_back(name);
        records.push_back(content);
    }
    return records;
}

std::map<std::string, std::string> FilesFrom(const std::vector<std::string>& records)
{
    std::map<std::string, std::string> files;
    for (std::size_t at = 3; at + 1 < records.size(); at += 2)
        files[records[at]] = records[at + 1];
    return files;
}

const std::string sixteenColourOutput = "photo.bmp photo16.bmp ";
const std::string defaultOutput = "photo.bmp photo256.bmp ";

TEST(SettingsFileFaults, ReadOnlyFileIsReadAndKeptAsItWas)
{
    // Permission bits: the superuser is not bound by them, so a superuser
    // test becomes nobody, in a child, with the file and directories its own.
    TemporaryDirectory directory, pictures;
    const std::string content = "[Option]\r\nTranscolor=1\r\nFileName=0\r\n";
    WriteFile(directory / "pirokel.ini", BytesOf(content));
    for (const fs::path& path : {directory.path(), pictures.path()})
        fs::permissions(path, fs::perms::all);
    fs::permissions(directory / "pirokel.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const ChildResult result = RunBoundByPermissions({directory.path(), pictures.path(), directory / "pirokel.ini"},
                                                     [&] { return UseSettings(directory.path(), pictures.path()); });
    if (!result.skipped.empty())
        GTEST_SKIP() << result.skipped;
    ASSERT_EQ(result.failure, "");
    ASSERT_GE(result.records.size(), 3u);

    EXPECT_EQ(result.records[0], "1");
    EXPECT_EQ(result.records[1], sixteenColourOutput) << "the value read decides the conversion";
    EXPECT_EQ(result.records[2], "1") << "the write was not made";
    EXPECT_EQ(FilesFrom(result.records), (std::map<std::string, std::string>{{"pirokel.ini", content}}));
}

TEST(SettingsFileFaults, DirectoryInPlaceOfTheFileGivesTheDefaults)
{
    TemporaryDirectory directory, pictures;
    fs::create_directory(directory / "pirokel.ini");
    WriteFile(directory / "pirokel.ini" / "Option", BytesOf("Transcolor=1\n"));

    const std::vector<std::string> records = UseSettings(directory.path(), pictures.path());

    EXPECT_EQ(records[0], "");
    EXPECT_EQ(records[1], defaultOutput);
    EXPECT_EQ(records[2], "");
    EXPECT_EQ(FilesFrom(records), (std::map<std::string, std::string>{{"pirokel.ini", directoryMark}}));
    EXPECT_EQ(ReadFile(directory / "pirokel.ini" / "Option"), BytesOf("Transcolor=1\n"));
}

TEST(SettingsFileFaults, GarbageBytesGiveTheDefaultsAndStay)
{
    std::mt19937 random(5);
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"RandomBytes", noise},
        {"NulBytes", "[Other]\nTrans\0color=1\n\0\0\0\n"s},
        {"UnclosedSectionAndKeyWithoutValue", "[Option\nTranscolor=1\n[\n=\n==\nTranscolor\n"},
        {"LoneCarriageReturns", "\r\r\r[Other]\rTranscolor=1\r\r"},
        {"OneLongLine", std::string(1 << 20, 'T') + "=1"},
        {"InvalidUtf8", "\xff\xfe[\xc3\x28]\n\xed\xa0\x80=1\n\xf8\x88\x80\x80\x80\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory, pictures;
        WriteFile(directory / "pirokel.ini", BytesOf(row.content));

        const std::vector<std::string> records = UseSettings(directory.path(), pictures.path());

        EXPECT_EQ(records[0], "");
        EXPECT_EQ(records[1], defaultOutput);
        // The write adds its key and keeps the bytes it found.
        EXPECT_EQ(records[2], "0");
        const auto files = FilesFrom(records);
        ASSERT_EQ(files.size(), 1u);
        ASSERT_TRUE(files.contains("pirokel.ini"));
        EXPECT_TRUE(files.at("pirokel.ini").starts_with(row.content));
    }
}

}  // namespace
}  // namespace pirokel::test
