// The PNG of grs render, encoded in memory by libpng's simplified API, which
// reports failure by its result instead of a long jump.
#include "render/render.h"

#include <png.h>

bool encodePng(const std::vector<unsigned char>& rgb, int width, int height, std::string* png,
               std::string* error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride: the rows lie bottom first, as GL reads them.
    png_int_32 stride = -png_int_32(PNG_IMAGE_ROW_STRIDE(image));
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr)) {
        png->resize(size);
        if (png_image_write_to_memory(&image, png->data(), &size, 0, rgb.data(), stride, nullptr)) {
            png->resize(size);
            return true;
        }
    }
    *error = std::string("cannot encode the PNG: ") + image.message;
    png_image_free(&image);
    return false;
}
