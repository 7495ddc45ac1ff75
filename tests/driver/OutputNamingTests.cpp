// The file name of a path and the output path with the colour count.
#include "driver/ConversionDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pirokel::test {
namespace {

TEST(OutputPathWithColourCount, CutsAtTheLastDotOfTheFileNameOnly)
{
    struct Row {
        std::string path;
        int colours;
        std::string output;
    };
    std::vector<Row> rows = {
        {"/pics/photo.bmp", 256, "/pics/photo256.bmp"},
        {"/pics/photo.bmp", 16, "/pics/photo16.bmp"},
        {"PHOTO.BMP", 256, "PHOTO256.bmp"},
        {"photo.Bmp", 16, "photo16.bmp"},
        {"x.abmp", 256, "x256.bmp"},
        {"a.b.c.bmp", 256, "a.b.c256.bmp"},
        {"photo", 256, "photo256.bmp"},
        {"/d.x/photo", 256, "/d.x/photo256.bmp"},
        {"/d.x/photo.bmp", 16, "/d.x/photo16.bmp"},
        {"./photobmp", 256, "./photobmp256.bmp"},
        {"/pics/.bmp", 16, "/pics/16.bmp"},
    };
#ifdef _WIN32
    rows.push_back({"C:\\d.x\\photo", 256, "C:\\d.x\\photo256.bmp"});
    rows.push_back({"C:\\d.x/photo", 16, "C:\\d.x/photo16.bmp"});
#else
    // A backslash belongs to the file name here, so the dot before it counts.
    rows.push_back({"/pics/a.b\\photo", 256, "/pics/a256.bmp"});
#endif
    for (const Row& row : rows)
        EXPECT_EQ(OutputPathWithColourCount(row.path, row.colours), row.output) << row.path << ", " << row.colours;
}

TEST(FileNameOf, IsTheTextAfterTheLastSeparator)
{
    struct Row {
        std::string path;
        std::string name;
    };
    std::vector<Row> rows = {
        {"/pics/photo.bmp", "photo.bmp"},
        {"photo.bmp", "photo.bmp"},
        {"/a.b/c/d.bmp", "d.bmp"},
        {"/pics/", ""},
        {"", ""},
    };
#ifdef _WIN32
    rows.push_back({"C:\\pics\\photo.bmp", "photo.bmp"});
    rows.push_back({"C:\\pics/sub\\photo.bmp", "photo.bmp"});
    rows.push_back({"C:/pics\\sub/photo.bmp", "photo.bmp"});
#else
    // A backslash is an ordinary character of a file name here.
    rows.push_back({"/pics/a\\photo.bmp", "a\\photo.bmp"});
#endif
    for (const Row& row : rows)
        EXPECT_EQ(FileNameOf(row.path), row.name) << row.path;
}

}  // namespace
}  // namespace pirokel::test
