// The other formats in the Windows program, decoded by the Windows Imaging
// Component from the bytes in memory: the first frame, converted to 8-bit
// RGBA that is not premultiplied (16-bit channels rounded), then composited
// over white as on Linux. A JPEG's EXIF orientation is read from its
// segments and applied; a GIF's first frame (the component is given no more
// of the file) is placed on its logical screen.
#include "core/DecodedRows.h"
#include "core/ExifOrientation.h"
#include "core/ForeignPictures.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace pirokel {
namespace {

using Result = std::expected<void, ConversionError>;

template <typename Interface>
class Held {
public:
    Held() = default;
    ~Held()
    {
        if (m_pointer != nullptr)
            m_pointer->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface** Out() { return &m_pointer; }
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

// COM for this thread for the decoder's lifetime, unless the program has it already.
class ComForThisThread {
public:
    ComForThisThread() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComForThisThread()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;

private:
    HRESULT m_result;
};

unsigned MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, unsigned otherwise)
{
    if (reader == nullptr)
        return otherwise;
    PROPVARIANT value;
    PropVariantInit(&value);
    unsigned number = otherwise;
    if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
        if (value.vt == VT_UI2)
            number = value.uiVal;
        else if (value.vt == VT_UI1)
            number = value.bVal;
        else if (value.vt == VT_UI4)
            number = value.ulVal;
    }
    PropVariantClear(&value);
    return number;
}

struct WicPicture {
    ComForThisThread com;
    Held<IWICImagingFactory> factory;
    Held<IWICStream> stream;
    Held<IWICBitmapDecoder> decoder;
    Held<IWICBitmapFrameDecode> frame;
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    ForeignPicture shown;
    int orientation = 1;
    UINT left = 0;  // a GIF frame's place on its screen
    UINT top = 0;
    std::vector<std::uint8_t> firstFrameOnly;  // a GIF's bytes the stream reads, when cut
};

// A GIF's bytes up to the end of its first frame, then the trailer. Wine's
// component reads every frame before it gives the first and refuses the file
// for damage in any of them; the picture is the first frame alone, as on
// Linux, whose library reads no further. Empty when the blocks before the
// first frame's end run past the bytes: the component then gets the file as
// it is and finds what is wrong with it.
std::vector<std::uint8_t> GifUpToFirstFrame(std::span<const std::uint8_t> gif)
{
    const auto tableBytes = [](std::uint8_t flags) -> std::size_t { return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 7) + 1) : 0; };
    // Data sub-blocks: a length byte and that many bytes each, the last of length 0.
    const auto pastSubBlocks = [&](std::size_t at) -> std::optional<std::size_t> {
        while (at < gif.size()) {
            const std::size_t length = gif[at++];
            if (length == 0)
                return at;
            at += length;
        }
        return std::nullopt;
    };
    if (gif.size() < 13)
        return {};
    std::size_t at = 13 + tableBytes(gif[10]);  // the header, the screen and its colour table
    while (at + 1 < gif.size()) {
        if (gif[at] == 0x21) {  // an extension: its label, then sub-blocks
            const auto end = pastSubBlocks(at + 2);
            if (!end)
                return {};
            at = *end;
        } else if (gif[at] == 0x2C) {  // the frame: 10 bytes, its colour table, the code size, sub-blocks
            if (at + 10 > gif.size())
                return {};
            const auto end = pastSubBlocks(at + 10 + tableBytes(gif[at + 9]) + 1);
            if (!end)
                return {};
            std::vector<std::uint8_t> bytes(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(*end));
            bytes.push_back(0x3B);
            return bytes;
        } else {
            return {};
        }
    }
    return {};
}

Result Open(std::span<const std::uint8_t> bytes, SourceFormat format, WicPicture& picture)
{
    if (format == SourceFormat::Gif) {
        picture.firstFrameOnly = GifUpToFirstFrame(bytes);
        if (!picture.firstFrameOnly.empty())
            bytes = picture.firstFrameOnly;
    }
    if (bytes.size() > 0xffffffffu)
        return std::unexpected(ConversionError::TooLarge);
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(picture.factory.Out()))) ||
        FAILED(picture.factory->CreateStream(picture.stream.Out())) ||
        FAILED(picture.stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
        return std::unexpected(ConversionError::OutOfMemory);
    if (FAILED(picture.factory->CreateDecoderFromStream(picture.stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                        picture.decoder.Out())) ||
        FAILED(picture.decoder->GetFrame(0, picture.frame.Out())) ||
        FAILED(picture.frame->GetSize(&picture.frameWidth, &picture.frameHeight)))
        return std::unexpected(ConversionError::CorruptPixelData);

    std::uint64_t width = picture.frameWidth;
    std::uint64_t height = picture.frameHeight;
    if (format == SourceFormat::Jpeg) {
        // From the file's own segments: Wine's component gives no metadata of a JPEG.
        picture.orientation = JpegExifOrientation(bytes);
        if (picture.orientation >= 5)
            std::swap(width, height);
    } else if (format == SourceFormat::Gif) {
        Held<IWICMetadataQueryReader> metadata;
        picture.frame->GetMetadataQueryReader(metadata.Out());
        Held<IWICMetadataQueryReader> screen;
        if (SUCCEEDED(picture.decoder->GetMetadataQueryReader(screen.Out()))) {
            width = MetadataNumber(screen.Get(), L"/logscrdesc/Width", picture.frameWidth);
            height = MetadataNumber(screen.Get(), L"/logscrdesc/Height", picture.frameHeight);
        }
        picture.left = MetadataNumber(metadata.Get(), L"/imgdesc/Left", 0);
        picture.top = MetadataNumber(metadata.Get(), L"/imgdesc/Top", 0);
    }
    if (const Result checked = CheckDimensions(width, height); !checked)
        return checked;
    picture.shown = {format, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return {};
}

// The frame's formats of 16 bits a channel, which are read as they are
// stored and rounded here: the converter to 8 bits a channel cuts the low
// byte off (Wine's), where the Linux decoders round.
struct WideLayout {
    const GUID* format;
    int channels;
    bool blueFirst;
};
constexpr WideLayout wideLayouts[] = {
    {&GUID_WICPixelFormat48bppRGB, 3, false},  {&GUID_WICPixelFormat48bppBGR, 3, true},
    {&GUID_WICPixelFormat64bppRGBA, 4, false}, {&GUID_WICPixelFormat64bppBGRA, 4, true},
    {&GUID_WICPixelFormat16bppGray, 1, false},
};

std::uint8_t RoundedTo8Bits(std::uint32_t channel)
{
    return static_cast<std::uint8_t>((channel * 255 + 32767) / 65535);
}

// A GIF frame's indices through its colour table (the transparent index's
// alpha is 0). An index past the table is damage, as on Linux; the
// component's converter would take a colour it never set for it.
Result CopyIndexedRgba(WicPicture& picture, std::vector<std::uint8_t>& rgba)
{
    Held<IWICPalette> palette;
    WICColor colours[256] = {};
    UINT count = 0;
    if (FAILED(picture.factory->CreatePalette(palette.Out())) || FAILED(picture.frame->CopyPalette(palette.Get())) ||
        FAILED(palette->GetColors(256, colours, &count)))
        return std::unexpected(ConversionError::CorruptPixelData);
    std::vector<std::uint8_t> indices(std::size_t{picture.frameWidth} * picture.frameHeight);
    if (FAILED(picture.frame->CopyPixels(nullptr, picture.frameWidth, static_cast<UINT>(indices.size()), indices.data())))
        return std::unexpected(ConversionError::CorruptPixelData);
    for (std::size_t pixel = 0; pixel < indices.size(); ++pixel) {
        if (indices[pixel] >= count)
            return std::unexpected(ConversionError::CorruptPixelData);
        const WICColor colour = colours[indices[pixel]];  // 0xAARRGGBB
        std::uint8_t* target = rgba.data() + pixel * 4;
        target[0] = static_cast<std::uint8_t>(colour >> 16);
        target[1] = static_cast<std::uint8_t>(colour >> 8);
        target[2] = static_cast<std::uint8_t>(colour);
        target[3] = static_cast<std::uint8_t>(colour >> 24);
    }
    return {};
}

// The first frame as 8-bit RGBA that is not premultiplied, frameWidth * 4
// bytes a row.
Result CopyRgba(WicPicture& picture, std::vector<std::uint8_t>& rgba)
{
    const std::size_t frameWidth = picture.frameWidth;
    const std::size_t frameHeight = picture.frameHeight;
    rgba.resize(frameWidth * 4 * frameHeight);
    WICPixelFormatGUID stored{};
    if (FAILED(picture.frame->GetPixelFormat(&stored)))
        return std::unexpected(ConversionError::UnsupportedHeader);
    if (picture.shown.format == SourceFormat::Gif && IsEqualGUID(stored, GUID_WICPixelFormat8bppIndexed))
        return CopyIndexedRgba(picture, rgba);
    for (const WideLayout& layout : wideLayouts) {
        if (!IsEqualGUID(stored, *layout.format))
            continue;
        const std::size_t stride = frameWidth * static_cast<std::size_t>(layout.channels) * 2;
        std::vector<std::uint8_t> wide(stride * frameHeight);
        if (FAILED(picture.frame->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(wide.size()), wide.data())))
            return std::unexpected(ConversionError::CorruptPixelData);
        const auto channels = static_cast<std::size_t>(layout.channels);
        for (std::size_t pixel = 0; pixel < frameWidth * frameHeight; ++pixel) {
            std::uint8_t value[4] = {0, 0, 0, 255};
            for (std::size_t c = 0; c < channels; ++c) {
                const std::uint8_t* sample = wide.data() + (pixel * channels + c) * 2;  // little-endian
                value[c] = RoundedTo8Bits(sample[0] | static_cast<std::uint32_t>(sample[1]) << 8);
            }
            if (channels == 1)
                value[1] = value[2] = value[0];
            else if (layout.blueFirst)
                std::swap(value[0], value[2]);
            std::copy(value, value + 4, rgba.data() + pixel * 4);
        }
        return {};
    }
    Held<IWICFormatConverter> converter;
    if (FAILED(picture.factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(picture.frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::unexpected(ConversionError::UnsupportedHeader);
    if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(frameWidth * 4), static_cast<UINT>(rgba.size()), rgba.data())))
        return std::unexpected(ConversionError::CorruptPixelData);
    return {};
}

}  // namespace

std::expected<ForeignPicture, ConversionError> DescribeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format)
{
    WicPicture picture;
    if (const Result opened = Open(source, format, picture); !opened)
        return std::unexpected(opened.error());
    return picture.shown;
}

std::expected<void, ConversionError> DecodeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format,
                                                          ConversionWorkspace& workspace)
{
    WicPicture picture;
    if (const Result opened = Open(source, format, picture); !opened)
        return opened;
    std::vector<std::uint8_t> rgba;
    if (const Result copied = CopyRgba(picture, rgba); !copied)
        return copied;
    const std::size_t frameWidth = picture.frameWidth;
    const std::size_t frameHeight = picture.frameHeight;

    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture.shown.width, picture.shown.height);
    const auto shownWidth = static_cast<std::size_t>(picture.shown.width);
    const auto shownHeight = static_cast<std::size_t>(picture.shown.height);
    if (format == SourceFormat::Gif) {
        // The screen is white where the first frame does not cover it or is transparent.
        rows.FillWhite();
        for (std::size_t y = 0; y < frameHeight && picture.top + y < shownHeight; ++y) {
            std::uint8_t* target = rows.Row(picture.top + y);
            for (std::size_t x = 0; x < frameWidth && picture.left + x < shownWidth; ++x) {
                const std::uint8_t* pixel = rgba.data() + (y * frameWidth + x) * 4;
                std::uint8_t* shown = target + (picture.left + x) * 3;
                shown[0] = OverWhite(pixel[2], pixel[3]);
                shown[1] = OverWhite(pixel[1], pixel[3]);
                shown[2] = OverWhite(pixel[0], pixel[3]);
            }
        }
    } else {
        for (std::size_t y = 0; y < shownHeight; ++y) {
            std::uint8_t* target = rows.Row(y);
            for (std::size_t x = 0; x < shownWidth; ++x) {
                const std::uint8_t* pixel = rgba.data() + StoredIndex(picture.orientation, x, y, frameWidth, frameHeight) * 4;
                target[x * 3] = OverWhite(pixel[2], pixel[3]);
                target[x * 3 + 1] = OverWhite(pixel[1], pixel[3]);
                target[x * 3 + 2] = OverWhite(pixel[0], pixel[3]);
            }
        }
    }
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture.shown.width, picture.shown.height);
    return {};
}

}  // namespace pirokel
