#include "BmpBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pirokel::test {

void AppendU16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Picture MakePicture(int width, int height, Colour fill)
{
    return {width, height, std::vector<Colour>(static_cast<std::size_t>(width) * height, fill)};
}

Bytes InfoHeaderBytes(const BITMAPINFOHEADER& h)
{
    Bytes bytes;
    AppendU32(bytes, h.biSize);
    AppendU32(bytes, static_cast<std::uint32_t>(h.biWidth));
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
    const auto imageSize = static_cast<std::uint32_t>(stride * picture.height);
    Bytes bytes = FileHeaderBytes(54 + imageSize, 54);
    Append(bytes, InfoHeaderBytes(Header(picture.width, picture.height, 24, imageSize)));
    for (int row = picture.height - 1; row >= 0; --row) {
        const std::size_t start = bytes.size();
        for (int x = 0; x < picture.width; ++x) {
            const Colour& c = picture.at(x, row);
            bytes.push_back(c.blue);
            bytes.push_back(c.green);
            bytes.push_back(c.red);
        }
        bytes.resize(start + stride, 0);
    }
    return bytes;
}

Bytes IndexedBmp(int width, int height, const std::vector<RGBQUAD>& table, const std::vector<std::uint8_t>& indices)
{
    const auto stride = static_cast<std::size_t>(IndexedStride(width));
    const auto imageSize = static_cast<std::uint32_t>(stride * height);
    Bytes bytes = FileHeaderBytes(1078 + imageSize, 1078);
    Append(bytes, InfoHeaderBytes(Header(width, height, 8, imageSize)));
    for (std::size_t i = 0; i < 256; ++i) {
        const RGBQUAD quad = i < table.size() ? table[i] : RGBQUAD{};
        bytes.insert(bytes.end(), {quad.rgbBlue, quad.rgbGreen, quad.rgbRed, quad.rgbReserved});
    }
    for (int row = height - 1; row >= 0; --row) {
        const std::size_t start = bytes.size();
        for (int x = 0; x < width; ++x)
            bytes.push_back(indices[static_cast<std::size_t>(row) * width + x]);
        bytes.resize(start + stride, 0);
    }
    return bytes;
}

Bytes HeadersOnlyBmp(int width, int height, std::uint16_t bitCount)
{
    Bytes bytes = FileHeaderBytes(54, 54);
    Append(bytes, InfoHeaderBytes(Header(width, height, bitCount, 0)));
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    WriteFile(path, Bytes(bytes.begin(), bytes.end()));
}

std::string ReadBytes(const std::filesystem::path& path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace pirokel::test
