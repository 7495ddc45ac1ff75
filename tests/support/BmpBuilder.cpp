/*
 * Builds BMP files byte by byte in memory for tests, and reads and writes whole files. Each
 * builder puts a 14-byte file header before an info header, then a colour table or masks where the
 * form has them, then the rows padded to their stride. Callers give pixels from the top row down,
 * and the builders reverse the rows where the format stores them bottom up. WidenedChannel and
 * MaskedColour compute the colour that a masked pixel stands for. Failures to open or write a file
 * are thrown as exceptions.
 */
#include "BmpBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pirokel::test {

Picture MakePicture(int width, int height, Colour fill)
{
    return {width, height, std::vector<Colour>(static_cast<std::size_t>(width * height), fill)};
}

// Writes the fields one by one in file order, 40 bytes in total whatever biSize says. MaskedBmp
// relies on this when it announces a larger header and pads the result afterwards.
Bytes InfoHeaderBytes(const BITMAPINFOHEADER& h)
{
    Bytes bytes;
    AppendU32(bytes, h.biSize);
    AppendU32(bytes, static_cast<std::uint32_t>(h.biWidth));
    // A negative height keeps its two's complement bits: -3 is stored as 0xFFFFFFFD.
    AppendU32(bytes, static_cast<std::uint32_t>(h.biHeight));
    AppendU16(bytes, h.biPlanes);
    AppendU16(bytes, h.biBitCount);
    AppendU32(bytes, h.biCompression);
    AppendU32(bytes, h.biSizeImage);
    AppendU32(bytes, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    AppendU32(bytes, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    AppendU32(bytes, h.biClrUsed);
    AppendU32(bytes, h.biClrImportant);
    return bytes;
}

Bytes FileHeaderBytes(std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    Bytes bytes;
    // In little-endian order this puts the letters "BM" at the start of the file.
    AppendU16(bytes, 0x4D42);
    AppendU32(bytes, fileSize);
    AppendU16(bytes, 0);
    AppendU16(bytes, 0);
    AppendU32(bytes, pixelOffset);
    return bytes;
}

namespace {

BITMAPINFOHEADER Header(int width, int height, std::uint16_t bitCount, std::uint32_t imageSize)
{
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biSizeImage = imageSize;
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 2835;
    return h;
}

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Bytes TrueColourBmp(const Picture& picture)
{
    const auto stride = static_cast<std::size_t>(TrueColourStride(picture.width));
    const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(picture.height));
    // The pixels start at 54, after 14 bytes of file header and 40 of info header.
    Bytes bytes = FileHeaderBytes(54 + imageSize, 54);
    Append(bytes, InfoHeaderBytes(Header(picture.width, picture.height, 24, imageSize)));
    // A positive height means that the bottom row is stored first.
    for (int row = picture.height - 1; row >= 0; --row) {
        const std::size_t start = bytes.size();
        for (int x = 0; x < picture.width; ++x) {
            const Colour& c = picture.at(x, row);
            bytes.push_back(c.blue);
            bytes.push_back(c.green);
            bytes.push_back(c.red);
        }
        // Fills the row with zeros up to the stride, counted from the row's own start. At width 3
        // the colours take 9 bytes and the padding 3, as BMP rows end on a multiple of four.
        bytes.resize(start + stride, 0);
    }
    return bytes;
}

Bytes IndexedBmp(int width, int height, const std::vector<RGBQUAD>& table, const std::vector<std::uint8_t>& indices)
{
    const auto stride = static_cast<std::size_t>(IndexedStride(width));
    const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
    // 1078 is 54 plus the colour table of 256 entries of 4 bytes.
    Bytes bytes = FileHeaderBytes(1078 + imageSize, 1078);
    Append(bytes, InfoHeaderBytes(Header(width, height, 8, imageSize)));
    // The table is written at full length because the offset above counts on it. A shorter table
    // is filled up with zero entries, and entries past 256 are dropped.
    for (std::size_t i = 0; i < 256; ++i) {
        const RGBQUAD quad = i < table.size() ? table[i] : RGBQUAD{};
        bytes.insert(bytes.end(), {quad.rgbBlue, quad.rgbGreen, quad.rgbRed, quad.rgbReserved});
    }
    for (int row = height - 1; row >= 0; --row) {
        const std::size_t start = bytes.size();
        // Indices are given row by row from the top. For 3 by 2 pixels, indices 3 to 5 are written
        // first and 0 to 2 after them. The list must hold width * height entries.
        for (int x = 0; x < width; ++x)
            bytes.push_back(indices[static_cast<std::size_t>(row * width + x)]);
        bytes.resize(start + stride, 0);
    }
    return bytes;
}

Bytes HeadersOnlyBmp(int width, int height, std::uint16_t bitCount)
{
    // The file size equals the pixel offset, so the file ends where the pixels would begin,
    // although the info header still gives a width and height.
    Bytes bytes = FileHeaderBytes(54, 54);
    Append(bytes, InfoHeaderBytes(Header(width, height, bitCount, 0)));
    return bytes;
}

Bytes MaskedBmp(const MaskedForm& form, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const std::size_t bytesPerPixel = form.bitCount / 8;
    // Rounds the row up to whole 32-bit units: three 16-bit pixels are 48 bits, (48 + 31) / 32 = 2
    // units, so 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * form.bitCount + 31) / 32 * 4;
    const auto imageSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
    const std::int32_t storedHeight = form.topDown ? -height : height;

    Bytes info;
    // The 12-byte header has 16-bit sizes and no fields for compression, masks or the number of
    // table entries.
    if (form.headerSize == 12) {
        AppendU32(info, 12);
        AppendU16(info, static_cast<std::uint16_t>(width));
        AppendU16(info, static_cast<std::uint16_t>(height));
        AppendU16(info, 1);
        AppendU16(info, form.bitCount);
    } else {
        BITMAPINFOHEADER h = Header(width, storedHeight, form.bitCount, imageSize);
        // Announces the requested size; the resize below then extends the 40 bytes written to that
        // length with zeros.
        h.biSize = form.headerSize;
        h.biCompression = form.compression;
        h.biClrUsed = form.tableEntries;
        info = InfoHeaderBytes(h);
        info.resize(form.headerSize, 0);
        // These two compression values come with channel masks. A 52-byte header has room for (52
        // - 40) / 4 = 3 of them, a 56-byte one for 4, and larger headers stop at 4. After a
        // 40-byte header there are 3, or 4 for value 6.
        if (form.compression == 3 || form.compression == 6) {
            // In the header's own fields (up to four of them), or after a 40-byte header.
            const std::size_t count = form.headerSize > 40 ? std::min<std::size_t>((form.headerSize - 40) / 4, 4)
                                                           : (form.compression == 6 ? 4 : 3);
            Bytes masks;
            for (std::size_t i = 0; i < count; ++i)
                AppendU32(masks, form.masks[i]);
            // Masks inside the header overwrite zeros already counted in its size. Appended ones
            // make info longer and so move the pixels further back.
            if (form.headerSize > 40)
                std::copy(masks.begin(), masks.end(), info.begin() + 40);
            else
                Append(info, masks);
        }
    }
    // The table follows the masks and takes four bytes an entry. Its values repeat after five
    // entries, from 0 to 0x004080C0.
    for (std::uint32_t i = 0; i < form.tableEntries; ++i)
        AppendU32(info, 0x00102030 * (i % 5));

    // Computed once info is complete, so masks and table are included: a 40-byte header with three
    // masks gives 14 + 52 = 66.
    const auto pixelOffset = static_cast<std::uint32_t>(14 + info.size());
    Bytes bytes = FileHeaderBytes(pixelOffset + imageSize, pixelOffset);
    Append(bytes, info);
    for (int stored = 0; stored < height; ++stored) {
        // With four rows stored bottom up, stored row 0 is picture row 3; top down, the two
        // numbers are equal.
        const int row = form.topDown ? stored : height - 1 - stored;
        const std::size_t start = bytes.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(row * width + x)];
            if (bytesPerPixel == 4)
                AppendU32(bytes, pixel);
            else
                AppendU16(bytes, static_cast<std::uint16_t>(pixel));
        }
        bytes.resize(start + stride, 0);
    }
    return bytes;
}

// Scales a channel of the given width to 0 to 255 with rounding: 16 in 5 bits gives 16 * 255 / 31
// = 131.6, so 132. Zero bits return early, as the maximum would be 0 and the division meaningless.
// ldexp also copes with 32 bits, where shifting a 32-bit 1 would not.
std::uint8_t WidenedChannel(std::uint32_t value, int bits)
{
    if (bits == 0)
        return 0;
    const double maximum = std::ldexp(1.0, bits) - 1;
    return static_cast<std::uint8_t>(std::lround(value * 255.0 / maximum));
}

Colour MaskedColour(std::uint32_t pixel, const std::array<std::uint32_t, 3>& masks)
{
    auto channel = [pixel](std::uint32_t mask) {
        // Moves the masked bits down to bit 0 and takes the channel's width from the number of set
        // bits, so a mask must be one unbroken run. With mask 0xF800, pixel 0x8000 becomes 16 in 5
        // bits, hence 132. A zero mask is handled first because its shift would be 32, which is
        // undefined for a 32-bit value.
        return mask == 0 ? std::uint8_t{0} : WidenedChannel((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
    };
    return {channel(masks[0]), channel(masks[1]), channel(masks[2])};
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps, since a stream that failed to open still reports failure after
    // the write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators take the bytes as they are, whitespace included, and an empty file
    // gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Copies by iterators, so NUL bytes within the string reach the file.
    WriteFile(path, Bytes(bytes.begin(), bytes.end()));
}

std::string ReadBytes(const std::filesystem::path& path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace pirokel::test
