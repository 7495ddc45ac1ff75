/*
 * Decodes PNG, JPEG, GIF, TIFF and WebP pictures held in memory, each through its format's
 * library, into true-colour rows and a matching header. Two exported entries at the end take a
 * call record, choose the format's functions and write the outcome back into the record. A
 * describe step reads the header and checks the size; the decode step runs it first and, where
 * there is a decoder object, goes on with the same one. PNG and JPEG libraries report errors by
 * jumping back into the calling method, the others by return values, and both become a
 * ConversionError. The workspace receives its pixels and header at the end of a decode, after the
 * rows are filled.
 */
#include "ForeignPictures.h"
#include "ForeignPicturesModule.h"

#include "BitmapRecords.h"
#include "DecodedRows.h"
#include "ExifOrientation.h"
#include "LittleEndian.h"

#include <new>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace pirokel {
namespace {

using Result = std::expected<void, ConversionError>;

// ---- PNG (libpng) ---------------------------------------------------------

struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// libpng's read callback has no return value: it either delivers exactly count bytes or does not
// return. A short source therefore goes through png_error, which jumps back to the decoder method
// that made the call.
void ReadPngBytes(png_structp png, png_bytep out, std::size_t count)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // Comparing with what is left avoids a sum that could overflow. With 100 bytes and at = 96, a
    // request for 8 exceeds the remaining 4 and is refused before anything is copied.
    if (count > input->bytes.size() - input->at)
        png_error(png, "truncated");
    std::memcpy(out, input->bytes.data() + input->at, count);
    input->at += count;
}

void IgnorePngWarning(png_structp, png_const_charp) {}
// libpng requires that an error function does not return. The jump lands in the setjmp of the
// PngDecoder method now running, which then returns false.
void PngErrorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Owns libpng's read state for one picture; the order is ReadHeader, PrepareRgba, then the rows. A
// jump target is valid only while the function that set it is running, so each method that can
// fail sets its own. A jump runs no destructors, so an object that needs one must not be created
// in these methods after setjmp.
class PngDecoder {
public:
    explicit PngDecoder(std::span<const std::uint8_t> bytes)
        : m_input{bytes}
    {
        // Either creation can fail and leave a null pointer. A null m_info covers both cases,
        // since it is created only when m_png exists, and ReadHeader tests it first.
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorExit, IgnorePngWarning);
        if (m_png != nullptr)
            m_info = png_create_info_struct(m_png);
        if (m_info != nullptr)
            png_set_read_fn(m_png, &m_input, ReadPngBytes);
    }
    ~PngDecoder() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    // libpng holds the address of m_input, so a copied or moved decoder would leave it reading
    // through the wrong object.
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // The header, and the transformations to 8-bit RGBA rows of width * 4 bytes.
    bool ReadHeader(std::uint32_t& width, std::uint32_t& height)
    {
        if (m_info == nullptr)
            return false;
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // The size limits are the program's, checked by the caller.
        png_set_user_limits(m_png, 0x7fffffff, 0x7fffffff);
        // Reads the chunks up to the start of the image data, so the size is known before any row
        // is decoded.
        png_read_info(m_png, m_info);
        width = png_get_image_width(m_png, m_info);
        height = png_get_image_height(m_png, m_info);
        return true;
    }

    // Asks libpng to convert every kind of PNG to four bytes a pixel and reports how many passes
    // the rows need: 1 for a plain picture, 7 for an interlaced one.
    bool PrepareRgba(int& passes)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // A 16-bit sample of 0x00ff becomes 1, where dropping its low byte would give 0.
        png_set_scale_16(m_png);  // rounded, not cut
        png_set_expand(m_png);    // palette and low-bit grey to 8 bits, tRNS to alpha
        png_set_gray_to_rgb(m_png);
        // The filler is added only where the picture has no alpha after the expansion, so an
        // opaque pixel gets alpha 255 and a real alpha channel is left alone.
        png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        // The callers size their rows as width * 4. If the transformed row had another length,
        // libpng would write past them or leave them partly filled, so a mismatch is a failure.
        return png_get_rowbytes(m_png, m_info) == static_cast<std::size_t>(png_get_image_width(m_png, m_info)) * 4;
    }

    // Used for pictures of one pass: each call delivers the next row from the top, complete.
    bool ReadRow(std::uint8_t* row)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_row(m_png, row, nullptr);
        return true;
    }

    bool ReadImage(std::uint8_t** rows)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_image(m_png, rows);
        return true;
    }

private:
    PngInput m_input;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// Takes the decoder from the caller, so that DecodePng can go on from the header read here instead
// of parsing it twice.
std::expected<ForeignPicture, ConversionError> DescribePng(std::span<const std::uint8_t> bytes, PngDecoder& decoder)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!decoder.ReadHeader(width, height))
        return std::unexpected(ConversionError::CorruptPixelData);
    // The size is checked while still unsigned, before it is narrowed to the signed 32-bit fields
    // of the result.
    if (const Result checked = CheckDimensions(width, height); !checked)
        return std::unexpected(checked.error());
    (void)bytes;
    return ForeignPicture{SourceFormat::Png, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

Result DecodePng(std::span<const std::uint8_t> bytes, ConversionWorkspace& workspace)
{
    PngDecoder decoder(bytes);
    const auto picture = DescribePng(bytes, decoder);
    if (!picture)
        return std::unexpected(picture.error());
    int passes = 1;
    if (!decoder.PrepareRgba(passes))
        return std::unexpected(ConversionError::CorruptPixelData);
    const auto width = static_cast<std::size_t>(picture->width);
    const auto height = static_cast<std::size_t>(picture->height);
    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture->width, picture->height);
    // With one pass a row is final as soon as it is read, so a single row buffer is enough and the
    // whole RGBA picture never has to be held.
    if (passes == 1) {
        std::vector<std::uint8_t> row(width * 4);
        for (std::size_t y = 0; y < height; ++y) {
            if (!decoder.ReadRow(row.data()))
                return std::unexpected(ConversionError::CorruptPixelData);
            rows.PutRgbaRow(y, row.data());
        }
    } else {
        // An interlaced picture's passes each touch every row.
        std::vector<std::uint8_t> image(width * 4 * height);
        // png_read_image runs all the passes itself and needs the address of every row at once.
        // The pointers lead into one block: with a width of 10, row 3 starts at byte 3 * 10 * 4 =
        // 120.
        std::vector<std::uint8_t*> rowPointers(height);
        for (std::size_t y = 0; y < height; ++y)
            rowPointers[y] = image.data() + y * width * 4;
        if (!decoder.ReadImage(rowPointers.data()))
            return std::unexpected(ConversionError::CorruptPixelData);
        for (std::size_t y = 0; y < height; ++y)
            rows.PutRgbaRow(y, rowPointers[y]);
    }
    // The pixels are handed over only after every row has been read; a failure above returns with
    // the local buffer dropped and these two workspace fields not yet assigned.
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture->width, picture->height);
    return {};
}

// ---- JPEG (libjpeg-turbo) -------------------------------------------------

struct JpegErrors {
    // Must stay the first member: JpegErrorExit is given a pointer to the manager and casts it to
    // the whole structure to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces the library's default, which ends the process. The jump goes to the setjmp of the
// JpegDecoder method now running, so every method that calls the library has to set the buffer
// first.
[[noreturn]] void JpegErrorExit(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
}

// Warnings are counted (a damaged or cut picture is refused), never printed.
void JpegMessage(j_common_ptr common, int level)
{
    if (level < 0)
        ++common->err->num_warnings;
}

// The EXIF orientation (1 to 8) of the first APP1 "Exif" marker; 1 when there is none.
int ExifOrientation(const jpeg_saved_marker_ptr markers)
{
    // The length is tested before the comparison, so a short APP1 marker is never read past its
    // end. An APP1 marker with other content, such as XMP, fails the comparison and the search
    // goes on.
    for (jpeg_saved_marker_ptr marker = markers; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 14 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            return ExifPayloadOrientation({marker->data, marker->data_length});
    return 1;
}

// Owns libjpeg's state for one picture; the order is ReadHeader, Start, one ReadRow for each
// stored row, then Finish. As with the PNG decoder, each method sets its own jump target and keeps
// objects with destructors out of the jump's way.
class JpegDecoder {
public:
    explicit JpegDecoder(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
        // The error manager is in place before the decompressor is created, because the creation
        // itself reports its errors through it.
        m_decompress.err = jpeg_std_error(&m_errors.manager);
        m_errors.manager.error_exit = JpegErrorExit;
        m_errors.manager.emit_message = JpegMessage;
    }
    ~JpegDecoder()
    {
        if (m_created)
            jpeg_destroy_decompress(&m_decompress);
    }
    // The library's structure points to m_errors inside this same object, so a copy would report
    // its errors to the original.
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool ReadHeader()
    {
        if (setjmp(m_errors.jump))
            return false;
        jpeg_create_decompress(&m_decompress);
        // Set once the creation has returned, so the destructor leaves alone a decoder whose
        // header was never asked for.
        m_created = true;
        jpeg_mem_src(&m_decompress, m_bytes.data(), static_cast<unsigned long>(m_bytes.size()));
        // Has to come before the header is read: by default the library skips APP1 markers, and
        // the orientation would be lost. A limit of 0xffff keeps the longest marker whole, as its
        // length field has 16 bits.
        jpeg_save_markers(&m_decompress, JPEG_APP0 + 1, 0xffff);
        return jpeg_read_header(&m_decompress, TRUE) == JPEG_HEADER_OK;
    }

    bool Start()
    {
        if (setjmp(m_errors.jump))
            return false;
        // Set after the header, since jpeg_read_header puts its own default here: a grey picture
        // would otherwise come out with one component a pixel. The check for 3 components below
        // protects the callers' rows of storedWidth * 3 bytes.
        m_decompress.out_color_space = JCS_RGB;
        jpeg_start_decompress(&m_decompress);
        return m_decompress.output_components == 3;
    }

    bool ReadRow(std::uint8_t* row)
    {
        if (setjmp(m_errors.jump))
            return false;
        JSAMPROW rows[] = {row};
        return jpeg_read_scanlines(&m_decompress, rows, 1) == 1;
    }

    // Needs every row to have been read, as the library reports an error when rows remain. Damage
    // and a cut file often raise only warnings while rows still arrive, so the count is what
    // finally decides whether the picture is accepted.
    bool Finish()
    {
        if (setjmp(m_errors.jump))
            return false;
        jpeg_finish_decompress(&m_decompress);
        return m_decompress.err->num_warnings == 0;
    }

    jpeg_decompress_struct& Decompress() { return m_decompress; }

private:
    std::span<const std::uint8_t> m_bytes;
    jpeg_decompress_struct m_decompress{};
    JpegErrors m_errors{};
    bool m_created = false;
};

// Keeps both sizes: the shown one after the orientation is applied, and the stored one in which
// the library delivers its rows.
struct JpegPicture {
    ForeignPicture shown;
    int orientation = 1;
    std::uint32_t storedWidth = 0;
    std::uint32_t storedHeight = 0;
};

// Reads no further than the header, so a picture described here without error can still be refused
// by DecodeJpeg when its image data is damaged.
std::expected<JpegPicture, ConversionError> DescribeJpeg(JpegDecoder& decoder)
{
    if (!decoder.ReadHeader())
        return std::unexpected(ConversionError::CorruptPixelData);
    const jpeg_decompress_struct& decompress = decoder.Decompress();
    // CMYK pictures are not turned into RGB by the library.
    if (decompress.jpeg_color_space == JCS_CMYK || decompress.jpeg_color_space == JCS_YCCK)
        return std::unexpected(ConversionError::UnsupportedHeader);
    JpegPicture picture;
    picture.orientation = ExifOrientation(decompress.marker_list);
    picture.storedWidth = decompress.image_width;
    picture.storedHeight = decompress.image_height;
    // Orientations 5 to 8 exchange the sides: a picture stored as 400 by 300 with orientation 6 is
    // shown as 300 by 400.
    const bool turned = picture.orientation >= 5;
    const std::uint32_t width = turned ? decompress.image_height : decompress.image_width;
    const std::uint32_t height = turned ? decompress.image_width : decompress.image_height;
    if (const Result checked = CheckDimensions(width, height); !checked)
        return std::unexpected(checked.error());
    picture.shown = {SourceFormat::Jpeg, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return picture;
}

Result DecodeJpeg(std::span<const std::uint8_t> bytes, ConversionWorkspace& workspace)
{
    JpegDecoder decoder(bytes);
    const auto picture = DescribeJpeg(decoder);
    if (!picture)
        return std::unexpected(picture.error());
    if (!decoder.Start())
        return std::unexpected(ConversionError::CorruptPixelData);
    const std::size_t storedWidth = picture->storedWidth;
    const std::size_t storedHeight = picture->storedHeight;
    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture->shown.width, picture->shown.height);
    std::vector<std::uint8_t> row(storedWidth * 3);
    if (picture->orientation == 1) {
        for (std::size_t y = 0; y < storedHeight; ++y) {
            if (!decoder.ReadRow(row.data()))
                return std::unexpected(ConversionError::CorruptPixelData);
            std::uint8_t* target = rows.Row(y);
            for (std::size_t x = 0; x < storedWidth; ++x) {
                // The library gives red, green, blue and the target rows hold blue first: 10, 20,
                // 30 is stored as 30, 20, 10.
                target[x * 3] = row[x * 3 + 2];
                target[x * 3 + 1] = row[x * 3 + 1];
                target[x * 3 + 2] = row[x * 3];
            }
        }
    } else {
        // A turned picture is read whole first: its shown rows take a pixel from every stored row.
        std::vector<std::uint8_t> stored(storedWidth * storedHeight * 3);
        for (std::size_t y = 0; y < storedHeight; ++y)
            if (!decoder.ReadRow(stored.data() + y * storedWidth * 3))
                return std::unexpected(ConversionError::CorruptPixelData);
        const auto shownWidth = static_cast<std::size_t>(picture->shown.width);
        const auto shownHeight = static_cast<std::size_t>(picture->shown.height);
        for (std::size_t y = 0; y < shownHeight; ++y) {
            std::uint8_t* target = rows.Row(y);
            for (std::size_t x = 0; x < shownWidth; ++x) {
                // The loop goes over the shown pixels and looks up the stored one for each, so
                // every target pixel is written once. The index counts pixels, and times 3 it is a
                // byte offset: index 10 starts at byte 30.
                const std::uint8_t* source = stored.data() + StoredIndex(picture->orientation, x, y, storedWidth, storedHeight) * 3;
                target[x * 3] = source[2];
                target[x * 3 + 1] = source[1];
                target[x * 3 + 2] = source[0];
            }
        }
    }
    // Comes before the hand-over, so a picture whose rows all arrived but raised a warning leaves
    // no pixels in the workspace.
    if (!decoder.Finish())
        return std::unexpected(ConversionError::CorruptPixelData);
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture->shown.width, picture->shown.height);
    return {};
}

// ---- GIF (giflib) ---------------------------------------------------------

struct GifInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Unlike the PNG callback this one may deliver less than was asked: with 10 bytes left and 16
// wanted it returns 10, and giflib takes the short count as a read error. A negative count is
// taken as 0.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* input = static_cast<GifInput*>(gif->UserData);
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), input->bytes.size() - input->at);
    std::memcpy(out, input->bytes.data() + input->at, taken);
    input->at += taken;
    return static_cast<int>(taken);
}

// Opening happens in the constructor, which also reads the screen size. A failure leaves m_gif
// null, and DescribeGif has to test that before anything else uses it.
class GifDecoder {
public:
    explicit GifDecoder(std::span<const std::uint8_t> bytes)
        : m_input{bytes}
    {
        int error = 0;
        m_gif = DGifOpen(&m_input, ReadGifBytes, &error);
    }
    ~GifDecoder()
    {
        if (m_gif != nullptr)
            DGifCloseFile(m_gif, nullptr);
    }
    // giflib keeps the address of m_input as its UserData, so the object must stay where it was
    // built.
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;
    GifFileType* Gif() { return m_gif; }

private:
    GifInput m_input;
    GifFileType* m_gif = nullptr;
};

std::expected<ForeignPicture, ConversionError> DescribeGif(GifDecoder& decoder)
{
    GifFileType* gif = decoder.Gif();
    if (gif == nullptr)
        return std::unexpected(ConversionError::CorruptPixelData);
    // giflib's sizes are signed; a negative one is taken as 0 instead of wrapping round to a huge
    // unsigned number.
    if (const Result checked = CheckDimensions(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                                               static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));
        !checked)
        return std::unexpected(checked.error());
    return ForeignPicture{SourceFormat::Gif, gif->SWidth, gif->SHeight};
}

// Decodes the first frame alone and places it on a white canvas of the screen's size. Records are
// walked in file order until an image descriptor appears, and nothing after that frame's lines is
// read.
Result DecodeGif(std::span<const std::uint8_t> bytes, ConversionWorkspace& workspace)
{
    GifDecoder decoder(bytes);
    const auto picture = DescribeGif(decoder);
    if (!picture)
        return std::unexpected(picture.error());
    GifFileType* gif = decoder.Gif();
    // -1 equals no colour index, so without a transparent colour every pixel of the frame is
    // drawn.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return std::unexpected(ConversionError::CorruptPixelData);
        if (record == TERMINATE_RECORD_TYPE)
            return std::unexpected(ConversionError::CorruptPixelData);  // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                return std::unexpected(ConversionError::CorruptPixelData);
            // The first byte is the block's length, the lowest bit of the next says whether a
            // transparent colour is given, and byte 4 is its index. A later control block before
            // the frame replaces what an earlier one said.
            if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4)
                transparent = (extension[1] & 1) != 0 ? extension[4] : -1;
            // An extension is a chain of blocks that ends with a null pointer. All of them must be
            // consumed, or the next record type would be read from the middle of the chain.
            while (extension != nullptr)
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                    return std::unexpected(ConversionError::CorruptPixelData);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return std::unexpected(ConversionError::CorruptPixelData);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table goes before the one shared by the whole file; a picture with
    // neither cannot be drawn.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width < 1 || frame.Height < 1)
        return std::unexpected(ConversionError::CorruptPixelData);

    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture->width, picture->height);
    // The frame may cover only part of the canvas and may skip transparent pixels; whatever it
    // does not write stays white.
    rows.FillWhite();
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // An interlaced frame stores every eighth row from 0, then from 4, every
    // fourth from 2, and every second from 1.
    constexpr int interlacedStart[] = {0, 4, 2, 1};
    // For a frame of 10 rows the passes give rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9: each row once.
    constexpr int interlacedStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? interlacedStart[pass] : 0;
        const int step = frame.Interlace ? interlacedStep[pass] : 1;
        for (int y = start; y < frame.Height; y += step) {
            // The line is decoded before its place is tested, because the compressed lines follow
            // one another: a line off the canvas must still be consumed to reach the next.
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                return std::unexpected(ConversionError::CorruptPixelData);
            const int canvasY = frame.Top + y;
            if (canvasY < 0 || canvasY >= picture->height)
                continue;
            std::uint8_t* target = rows.Row(static_cast<std::size_t>(canvasY));
            for (int x = 0; x < frame.Width; ++x) {
                const int canvasX = frame.Left + x;
                const int index = line[static_cast<std::size_t>(x)];
                // Clipped and transparent pixels are passed over before the index is checked
                // against the table, so a transparent index beyond the table's end is no error.
                if (canvasX < 0 || canvasX >= picture->width || index == transparent)
                    continue;
                if (index >= colours->ColorCount)
                    return std::unexpected(ConversionError::CorruptPixelData);
                const GifColorType& colour = colours->Colors[index];
                std::uint8_t* pixel = target + static_cast<std::size_t>(canvasX) * 3;
                pixel[0] = colour.Blue;
                pixel[1] = colour.Green;
                pixel[2] = colour.Red;
            }
        }
    }
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture->width, picture->height);
    return {};
}

// ---- TIFF (libtiff) -------------------------------------------------------

struct TiffInput {
    std::span<const std::uint8_t> bytes;
    std::uint64_t at = 0;
};

// A seek may have put the position beyond the end; that reads as 0 bytes, and the test keeps the
// subtraction below from wrapping. Otherwise it delivers what is left, up to count.
tmsize_t ReadTiffBytes(thandle_t handle, void* out, tmsize_t count)
{
    auto* input = static_cast<TiffInput*>(handle);
    if (count < 0 || input->at > input->bytes.size())
        return 0;
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(count), input->bytes.size() - static_cast<std::size_t>(input->at));
    std::memcpy(out, input->bytes.data() + input->at, taken);
    input->at += taken;
    return static_cast<tmsize_t>(taken);
}

tmsize_t WriteNoTiffBytes(thandle_t, void*, tmsize_t)
{
    return 0;
}

// The position is not limited here; ReadTiffBytes deals with one past the end. Unsigned addition
// also serves a step backwards: from 100, an offset of -20 carried in the unsigned type wraps
// round to 80.
toff_t SeekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* input = static_cast<TiffInput*>(handle);
    const std::uint64_t base = whence == SEEK_CUR ? input->at : whence == SEEK_END ? input->bytes.size() : 0;
    input->at = base + offset;
    return input->at;
}

// There is nothing to close, as the bytes belong to the caller; 0 reports success.
int CloseTiff(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<TiffInput*>(handle)->bytes.size();
}

// Returning 0 says that no mapping is available, so the library uses the read and seek functions.
int MapNoTiff(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapNoTiff(thandle_t, void*, toff_t) {}

// The library's messages are not the user's: the file's line says what went wrong.
int IgnoreTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    // A result other than 0 tells the library that the message is dealt with, so it is not passed
    // on to the global handler, which would print it.
    return 1;
}

class TiffDecoder {
public:
    explicit TiffDecoder(std::span<const std::uint8_t> bytes)
        : m_input{bytes}
    {
        // The handlers are given through open options, so they hold for this one picture and also
        // catch messages raised while opening; the process-wide handlers stay as they are. Without
        // the options m_tiff stays null, which DescribeTiff reports.
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr)
            return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, IgnoreTiffMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreTiffMessage, nullptr);
        // The "m" in the mode turns memory mapping off. The library keeps the address of m_input
        // for its callbacks, hence the deleted copies.
        m_tiff = TIFFClientOpenExt("source", "rm", &m_input, ReadTiffBytes, WriteNoTiffBytes, SeekTiff, CloseTiff, TiffSize,
                                   MapNoTiff, UnmapNoTiff, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffDecoder()
    {
        if (m_tiff != nullptr)
            TIFFClose(m_tiff);
    }
    TiffDecoder(const TiffDecoder&) = delete;
    TiffDecoder& operator=(const TiffDecoder&) = delete;
    TIFF* Tiff() { return m_tiff; }

private:
    TiffInput m_input;
    TIFF* m_tiff = nullptr;
};

// Opening has already read the first directory, so the size and the checks concern the file's
// first picture. A missing size counts as corrupt, while a layout the library cannot turn into
// RGBA counts as unsupported.
std::expected<ForeignPicture, ConversionError> DescribeTiff(TiffDecoder& decoder)
{
    TIFF* tiff = decoder.Tiff();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (tiff == nullptr || TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        return std::unexpected(ConversionError::CorruptPixelData);
    if (const Result checked = CheckDimensions(width, height); !checked)
        return std::unexpected(checked.error());
    // The library writes its reason here and expects room for 1024 characters; only the result is
    // used.
    char message[1024];
    if (TIFFRGBAImageOK(tiff, message) != 1)
        return std::unexpected(ConversionError::UnsupportedHeader);
    return ForeignPicture{SourceFormat::Tiff, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

Result DecodeTiff(std::span<const std::uint8_t> bytes, ConversionWorkspace& workspace)
{
    TiffDecoder decoder(bytes);
    const auto picture = DescribeTiff(decoder);
    if (!picture)
        return std::unexpected(picture.error());
    const auto width = static_cast<std::size_t>(picture->width);
    const auto height = static_cast<std::size_t>(picture->height);
    std::vector<std::uint32_t> raster(width * height);
    // Top-left orientation makes row 0 of the raster the top row, where the library's plain call
    // would start at the bottom. The final 1 stops at the first error, so a damaged picture is
    // refused instead of shown partly filled.
    if (TIFFReadRGBAImageOriented(decoder.Tiff(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  raster.data(), ORIENTATION_TOPLEFT, 1) != 1)
        return std::unexpected(ConversionError::CorruptPixelData);
    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture->width, picture->height);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* target = rows.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            // The library's pixels are premultiplied by their alpha: over
            // white, each channel is c + 255 - a.
            const std::uint32_t pixel = raster[y * width + x];
            // For alpha 128 the addend is 127: a premultiplied channel of 64 becomes 191 and one
            // of 128 becomes 255. The limit of 255 matters where a file holds a channel above its
            // alpha: 200 with alpha 100 would give 355.
            const std::uint32_t white = 255 - TIFFGetA(pixel);
            target[x * 3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetB(pixel) + white));
            target[x * 3 + 1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetG(pixel) + white));
            target[x * 3 + 2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, TIFFGetR(pixel) + white));
        }
    }
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture->width, picture->height);
    return {};
}

// ---- WebP (libwebp) -------------------------------------------------------

std::expected<ForeignPicture, ConversionError> DescribeWebP(std::span<const std::uint8_t> bytes)
{
    // Parses only the headers, so describing a picture decodes no pixels; this format keeps no
    // decoder object between the two steps.
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return std::unexpected(ConversionError::CorruptPixelData);
    // An animation needs the demultiplexer; its frames are not read.
    if (features.has_animation)
        return std::unexpected(ConversionError::UnsupportedHeader);
    if (const Result checked = CheckDimensions(static_cast<std::uint64_t>(std::max(features.width, 0)),
                                               static_cast<std::uint64_t>(std::max(features.height, 0)));
        !checked)
        return std::unexpected(checked.error());
    return ForeignPicture{SourceFormat::WebP, features.width, features.height};
}

Result DecodeWebP(std::span<const std::uint8_t> bytes, ConversionWorkspace& workspace)
{
    const auto picture = DescribeWebP(bytes);
    if (!picture)
        return std::unexpected(picture.error());
    const auto width = static_cast<std::size_t>(picture->width);
    const auto height = static_cast<std::size_t>(picture->height);
    std::vector<std::uint8_t> rgba(width * 4 * height);
    // Writes straight into the buffer with width * 4 bytes from row to row. The library checks the
    // buffer's size against the picture and returns null on any failure.
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.data(), rgba.size(), static_cast<int>(width * 4)) == nullptr)
        return std::unexpected(ConversionError::CorruptPixelData);
    PixelBuffer pixels;
    TrueColourRows rows(pixels, picture->width, picture->height);
    for (std::size_t y = 0; y < height; ++y)
        rows.PutRgbaRow(y, rgba.data() + y * width * 4);
    workspace.sourcePixels = std::move(pixels);
    workspace.infoHeader = TrueColourHeader(picture->width, picture->height);
    return {};
}

// Each decoder lives in its own case block, so its library state is freed before the function
// returns; the result is plain numbers that refer to nothing inside it.
std::expected<ForeignPicture, ConversionError> DescribeWithLibraries(std::span<const std::uint8_t> source, SourceFormat format)
{
    switch (format) {
    case SourceFormat::Png: {
        PngDecoder decoder(source);
        return DescribePng(source, decoder);
    }
    case SourceFormat::Jpeg: {
        JpegDecoder decoder(source);
        const auto picture = DescribeJpeg(decoder);
        if (!picture)
            return std::unexpected(picture.error());
        // Callers learn only the size as shown, with the orientation already applied.
        return picture->shown;
    }
    case SourceFormat::Gif: {
        GifDecoder decoder(source);
        return DescribeGif(decoder);
    }
    case SourceFormat::Tiff: {
        TiffDecoder decoder(source);
        return DescribeTiff(decoder);
    }
    case SourceFormat::WebP: return DescribeWebP(source);
    // These two have no library here and leave the switch for the error below. Naming them instead
    // of using a default lets the compiler warn when a format is added without a case.
    case SourceFormat::Bitmap:
    case SourceFormat::Unrecognised: break;
    }
    return std::unexpected(ConversionError::UnrecognisedFormat);
}

// On success the result is empty and the picture is in the workspace; on failure the error alone
// is the answer.
std::expected<void, ConversionError> DecodeWithLibraries(std::span<const std::uint8_t> source, SourceFormat format,
                                                         ConversionWorkspace& workspace)
{
    switch (format) {
    case SourceFormat::Png: return DecodePng(source, workspace);
    case SourceFormat::Jpeg: return DecodeJpeg(source, workspace);
    case SourceFormat::Gif: return DecodeGif(source, workspace);
    case SourceFormat::Tiff: return DecodeTiff(source, workspace);
    case SourceFormat::WebP: return DecodeWebP(source, workspace);
    case SourceFormat::Bitmap:
    case SourceFormat::Unrecognised: break;
    }
    return std::unexpected(ConversionError::UnrecognisedFormat);
}

}  // namespace

}  // namespace pirokel

// The module's entries, which ForeignPicturesModule.cpp looks up by these names.
// No exception leaves the module: the program may run a C++ library of its
// own, whose unwinding does not pass through the module's frames. Too little
// memory for a picture is that picture's failure, as in the program.
extern "C" __attribute__((visibility("default"))) void pirokel_describe_foreign(pirokel::ForeignDescribeCall& call) noexcept
{
    // The allocation failures come from the C++ code, not from inside a library's frames, so
    // unwinding runs the decoder's destructor and frees the library's state before the handler.
    // Being noexcept, the function ends the process on any other exception.
    try {
        call.result = pirokel::DescribeWithLibraries(call.source, call.format);
    } catch (const std::bad_alloc&) {
        call.result = std::unexpected(pirokel::ConversionError::OutOfMemory);
    }
}

extern "C" __attribute__((visibility("default"))) void pirokel_decode_foreign(pirokel::ForeignDecodeCall& call) noexcept
{
    try {
        // The workspace pointer is used without a test, so the caller has to set it, along with
        // the source and the format.
        call.result = pirokel::DecodeWithLibraries(call.source, call.format, *call.workspace);
    } catch (const std::bad_alloc&) {
        // The workspace outlives the call, so its pixel buffer is let go here before the failure
        // is reported.
        call.workspace->sourcePixels.Release();
        call.result = std::unexpected(pirokel::ConversionError::OutOfMemory);
    }
}
