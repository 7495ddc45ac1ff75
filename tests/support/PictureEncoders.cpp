/*
 * Drives each format's own library to encode samples held in memory, and decodes a JPEG back to
 * pixels. PNG and GIF output arrives through callbacks that append to the function's local Bytes,
 * JPEG and WebP hand over a buffer that is copied and then freed, and TIFF passes through a
 * scratch file. In each streaming encoder the header settings come before the first row, and the
 * output is complete once the finishing or closing call has returned.
 */
#include "PictureEncoders.h"

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace pirokel::test {
namespace {

// The io pointer is the address given to png_set_write_fn, so that Bytes must stay alive until
// png_write_end has returned. Output comes in pieces, hence the append.
void AppendPng(png_structp png, png_bytep data, std::size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Passing a null flush function would select libpng's default one, which treats the io pointer as
// a FILE.
void FlushNothing(png_structp) {}

// giflib compares the returned count with the length it asked for and takes a difference as a
// failed write.
int AppendGif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

Bytes PngBytes(const PngForm& form, const std::vector<std::uint8_t>& samples)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given above, libpng reports an error by jumping back to this point, so
    // it has to be set before the calls that write.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png encoder failed");
    png_set_write_fn(png, &out, AppendPng, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(form.width), static_cast<png_uint_32>(form.height), form.bitDepth, form.colourType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const Colour& colour : form.palette)
        palette.push_back({colour.red, colour.green, colour.blue});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Entries past the end of the alpha list are opaque: 40 alphas for 200 colours leave the last
    // 160 opaque. tRNS has to follow PLTE.
    if (!form.paletteAlpha.empty())
        png_set_tRNS(png, info, form.paletteAlpha.data(), static_cast<int>(form.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    // The row length is taken from the samples, not from the form, so their size must fit it: 40 ×
    // 27 RGB at 16 bits is 6480 bytes, 240 a row. A height of zero would divide by zero.
    const std::size_t rowBytes = samples.size() / static_cast<std::size_t>(form.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < form.height; ++y)
        rows.push_back(const_cast<png_bytep>(samples.data() + static_cast<std::size_t>(y) * rowBytes));
    // For an interlaced form this call makes the Adam7 passes itself from the same full rows, so
    // samples are given in plain order either way.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes JpegBytes(const Picture& picture, int quality, std::optional<int> exifOrientation)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the create call, which can already report through
    // it. The standard one ends the process on a fatal error.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    // A null buffer makes the library allocate and grow one itself; pointer and size hold their
    // final values after jpeg_finish_compress.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = static_cast<JDIMENSION>(picture.width);
    compress.image_height = static_cast<JDIMENSION>(picture.height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it is set first; the quality follows, as
    // the defaults would overwrite it.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    jpeg_start_compress(&compress, TRUE);
    // A marker can be written only between jpeg_start_compress and the first scanline.
    if (exifOrientation) {
        // "Exif\0\0", a little-endian TIFF header, and IFD0 with the orientation alone.
        Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
        // The single 12-byte entry: the orientation tag, type 3 (SHORT), a count of 1, and the
        // value in a four-byte field whose second half is padding. The last zero says that no
        // other IFD follows.
        AppendU16(exif, 0x0112);
        AppendU16(exif, 3);
        AppendU32(exif, 1);
        AppendU16(exif, static_cast<std::uint16_t>(*exifOrientation));
        AppendU16(exif, 0);
        AppendU32(exif, 0);
        jpeg_write_marker(&compress, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Colour& colour = picture.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = colour.red;
            row[static_cast<std::size_t>(x) * 3 + 1] = colour.green;
            row[static_cast<std::size_t>(x) * 3 + 2] = colour.blue;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    Bytes out(buffer, buffer + size);
    // Destroying the compressor does not release this buffer; the caller of jpeg_mem_dest owns it,
    // so it is freed once copied.
    std::free(buffer);
    return out;
}

Picture DecodedJpeg(const Bytes& jpeg)
{
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr errors{};
    decompress.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&decompress, TRUE);
    // Reading the header picks a default output space, so this must come after it and before the
    // start. It makes each pixel three bytes, as the row buffer below assumes.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    // The output size is settled by jpeg_start_decompress, so it is not read earlier.
    Picture picture = MakePicture(static_cast<int>(decompress.output_width), static_cast<int>(decompress.output_height));
    std::vector<std::uint8_t> row(decompress.output_width * 3);
    for (int y = 0; y < picture.height; ++y) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&decompress, rows, 1);
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = {row[static_cast<std::size_t>(x) * 3], row[static_cast<std::size_t>(x) * 3 + 1], row[static_cast<std::size_t>(x) * 3 + 2]};
    }
    // Finishing is valid only after every scanline has been read, which the loop over the full
    // height ensures.
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return picture;
}

Bytes GifBytes(int screenWidth, int screenHeight, const std::vector<Colour>& table, const std::vector<GifFrame>& frames)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    std::vector<GifColorType> colours;
    for (const Colour& colour : table)
        colours.push_back({colour.red, colour.green, colour.blue});
    // giflib makes a map only for a power of two entries, and returns null for another count.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    // The graphic control extension belongs to GIF89a, and the version goes out with the screen
    // descriptor, so it is chosen before that.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
    for (const GifFrame& frame : frames) {
        // Index 0 can be transparent too, so a negative value means none. In the block, 1 is the
        // transparency flag, the two zeros are the delay, and the index comes last. It applies to
        // the image that follows it.
        if (frame.transparentIndex >= 0) {
            const GifByteType control[] = {1, 0, 0, static_cast<GifByteType>(frame.transparentIndex)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
        // An interlaced frame is written in its stored row order.
        std::vector<int> order;
        if (frame.interlaced) {
            // The four passes of GIF interlacing. For 21 rows: 0, 8, 16; then 4, 12, 20; then 2,
            // 6, 10, 14, 18; then the ten odd rows, 21 in all.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < frame.height; y += step)
                    order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (const int y : order)
            EGifPutLine(gif, const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y * frame.width)), frame.width);
    }
    EGifCloseFile(gif, &error);
    // The screen descriptor took its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

Bytes TiffBytes(int width, int height, int channels, int bitsPerSample, const std::vector<std::uint8_t>& samples,
                const std::filesystem::path& scratch)
{
    // The name is the same for each call, so a later call overwrites the file, and calls running
    // at once need different scratch directories.
    const std::filesystem::path path = scratch / "encoded.tiff";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(channels));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // As many rows per strip as the picture has makes strip 0 the whole picture, which the single
    // write below relies on.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (channels == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(samples.data()), static_cast<tmsize_t>(samples.size()));
    // Closing writes out the directory, so the file can be read back only after this.
    TIFFClose(tiff);
    return ReadFile(path);
}

Bytes WebPLosslessBytes(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    std::uint8_t* output = nullptr;
    // The stride is in bytes: 160 for a width of 40. On failure the size is 0 and the result is
    // empty. The default settings may change the colours of fully transparent pixels.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

}  // namespace pirokel::test

namespace pirokel::test {

Bytes PngOfZeroRows(int width, int height)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png encoder failed");
    png_set_write_fn(png, &out, AppendPng, FlushNothing);
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rounded up to whole bytes: a width of 9 takes 2. This one zeroed row serves for every line,
    // so memory does not grow with the height.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width + 7) / 8);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace pirokel::test
