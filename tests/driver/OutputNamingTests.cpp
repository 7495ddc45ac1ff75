// The file name of a path and the output path with the colour count.
#include "driver/ConversionDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace pirokel::test {
namespace {

TEST(OutputPathWithColourCount, CutsAtTheLastDotOfTheFileNameOnly)
{
    struct Row {
        std::string path;
        int colours;
        std::string output;
    };
    const Row rows[] = {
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
        // A backslash belongs to the file name here, so the dot before it counts.
        {"/pics/a.b\\photo", 256, "/pics/a256.bmp"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OutputPathWithColourCount(row.path, row.colours), row.output) << row.path << ", " << row.colours;
}

TEST(FileNameOf, IsTheTextAfterTheLastSeparator)
{
    struct Row {
        std::string path;
        std::string name;
    };
    const Row rows[] = {
        {"/pics/photo.bmp", "photo.bmp"},
        {"photo.bmp", "photo.bmp"},
        {"/a.b/c/d.bmp", "d.bmp"},
        {"/pics/", ""},
        {"", ""},
        // A backslash is an ordinary character of a file name here.
        {"/pics/a\\photo.bmp", "a\\photo.bmp"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FileNameOf(row.path), row.name) << row.path;
}

}  // namespace
}  // namespace pirokel::test
