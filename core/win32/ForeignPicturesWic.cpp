// The other formats in the Windows program, decoded by the Windows Imaging
// Component from the bytes in memory: the first frame, converted to 8-bit
// RGBA that is not premultiplied, then composited over white as on Linux. A
// JPEG's EXIF orientation is read from its metadata and applied; a GIF's
// first frame is placed on its logical screen.
#include "core/DecodedRows.h"
#include "core/ForeignPictures.h"

#include <windows.h>
#include <wincodec.h>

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
};

Result Open(std::span<const std::uint8_t> bytes, SourceFormat format, WicPicture& picture)
{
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
    Held<IWICMetadataQueryReader> metadata;
    picture.frame->GetMetadataQueryReader(metadata.Out());  // none for a format without metadata
    if (format == SourceFormat::Jpeg) {
        picture.orientation = static_cast<int>(MetadataNumber(metadata.Get(), L"/app1/ifd/{ushort=274}", 1));
        if (picture.orientation < 1 || picture.orientation > 8)
            picture.orientation = 1;
        if (picture.orientation >= 5)
            std::swap(width, height);
    } else if (format == SourceFormat::Gif) {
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
    Held<IWICFormatConverter> converter;
    if (FAILED(picture.factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(picture.frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::unexpected(ConversionError::UnsupportedHeader);

    const std::size_t frameWidth = picture.frameWidth;
    const std::size_t frameHeight = picture.frameHeight;
    std::vector<std::uint8_t> rgba(frameWidth * 4 * frameHeight);
    if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(frameWidth * 4), static_cast<UINT>(rgba.size()), rgba.data())))
        return std::unexpected(ConversionError::CorruptPixelData);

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
