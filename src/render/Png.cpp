#include "render/Png.h"

#include <png.h>

#include "base/Failure.h"
#include "console/Picture.h"
#include "host/Files.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

}  // namespace

std::string EncodePng(const std::vector<uint8_t>& picture, int width, int height) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw RunFailure("cannot encode the picture as PNG");
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {Palette[i][0], Palette[i][1], Palette[i][2]};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&picture[size_t(y) * width]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& picture, int width, int height) {
    // Only a picture is replaced: a display file or a source named by mistake stays.
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    std::string start;
    if (ReadRegularFile(path, start, nullptr, kSignature.size()).Done() && !start.empty() && start.substr(0, 8) != kSignature)
        throw RunFailure("cannot write " + path + ": it is no PNG picture: not replaced");
    if (const FileResult written = ReplaceFile(path, EncodePng(picture, width, height));
        written.outcome != FileResult::Outcome::Done)
        throw RunFailure("cannot write " + path + ": " + written.why);
}
