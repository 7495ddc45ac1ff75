// Writes the pictures that bench/compare-peers.sh converts into one folder:
// the photo, the 200-colour picture and the 8-bit picture of the benchmark's
// size, and a set of small photo-like pictures for the run of many files.
//
//     pirokel_make_pictures FOLDER [SMALL_COUNT [SMALL_SIDE]]
#include "BenchmarkPictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    using namespace pirokel::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [SMALL_COUNT [SMALL_SIDE]]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const int smallCount = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int smallSide = argc > 3 ? std::atoi(argv[3]) : 128;
    fs::create_directories(folder / "small");
    WritePhoto(folder / "photo.bmp", pictureWidth, pictureHeight, 1);
    WriteTwoHundredColours(folder / "colours200.bmp", pictureWidth, pictureHeight);
    WriteIndexed(folder / "indexed.bmp", pictureWidth, pictureHeight);
    for (int i = 1; i <= smallCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d.bmp", i);
        WritePhoto(folder / "small" / name, smallSide, smallSide, static_cast<unsigned>(i));
    }
    return 0;
}
