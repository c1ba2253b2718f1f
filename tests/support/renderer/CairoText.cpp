/*
 * Draws a line of Latin-1 text with Cairo into a picture, or measures how far it moves the pen.
 * Both paths make a surface of their own and take a context from one shared setup, so that drawing
 * and measuring use the same face, size and hinting. The FreeType library and the opened faces
 * outlast a call, kept by file name.
 */
#include "tests/support/renderer/CairoText.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <map>
#include <stdexcept>
#include <string>

namespace {

// Latin-1 codes equal Unicode code points, so those from 0x80 up take two bytes: 0xE9 gives 0xC0 |
// 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string utf8Of(std::string_view latin1)
{
    std::string text;
    for (const char character : latin1) {
        const auto code = static_cast<uint8_t>(character);
        if (code < 0x80) {
            text += character;
        } else {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

/// Cairo's face of a font file. Cairo keeps faces, and the FreeType faces under them, beyond their last use,
/// so these live as long as the process.
cairo_font_face_t* faceOf(const char* file)
{
    static FT_Library library = nullptr;
    static std::map<std::string, cairo_font_face_t*> faces;
    if (!library && FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType cannot start");
    // A reference into the map: a new name gets a null slot, filled below. A font that fails to
    // open leaves it null, so the next call tries again.
    cairo_font_face_t*& face = faces[file];
    if (!face) {
        FT_Face opened = nullptr;
        if (FT_New_Face(library, file, 0, &opened) != 0)
            throw std::runtime_error(std::string("no font in ") + file);
        face = cairo_ft_font_face_create_for_ft_face(opened, 0);
    }
    return face;
}

cairo_t* start(cairo_surface_t* surface, const CairoText& text)
{
    cairo_t* cairo = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(cairo, faceOf(text.file));
    cairo_set_font_size(cairo, text.pixels);
    return cairo;
}

} // namespace

Picture CairoText::draw(int width, int height, std::string_view latin1) const
{
    // Into a mask: over colours, Cairo cuts glyphs to the box of their unhinted outlines, which can leave out
    // the top row of an ascender that hinting raised.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cairo = start(surface, *this);
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, utf8Of(latin1).c_str());
    cairo_destroy(cairo);
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);

    Picture picture(width, height);
    const uint8_t* coverage = cairo_image_surface_get_data(surface);
    // Cairo pads the rows of a mask to a multiple of 4 bytes, so 5 pixels take 8: coverage steps
    // by stride, the picture by width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            picture
                .pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
                0x010101u * coverage[row * stride + column];
    }
    cairo_surface_destroy(surface);
    return picture;
}

double CairoText::advance(std::string_view latin1) const
{
    // One pixel is enough, since nothing is drawn.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cairo = start(surface, *this);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, utf8Of(latin1).c_str(), &extents);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return extents.x_advance;
}
