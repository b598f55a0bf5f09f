// SPDX-License-Identifier: MIT
// Writes what an X window shows, as the X server holds it, to a binary PPM:
//   grab_window WINDOW FILE
// WINDOW is a window id as xdotool prints it (decimal or 0x hex). The window
// must be mapped and unobscured, as on an Xvfb with no other window.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW FILE\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "grab_window: cannot reach the X server\n");
        return 1;
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g) {
        std::fprintf(stderr, "grab_window: no window %s\n", argv[1]);
        return 1;
    }
    const int w = g->width, h = g->height, depth = g->depth;
    std::free(g);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(w), uint16_t(h), ~0u), nullptr);
    // 24-bit colour in 32-bit pixels, blue first, as Xvfb keeps it.
    if (!image || depth != 24 || xcb_get_image_data_length(image) != w * h * 4) {
        std::fprintf(stderr, "grab_window: cannot read %dx%d pixels of depth %d\n", w, h, depth);
        return 1;
    }
    const uint8_t* p = xcb_get_image_data(image);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgb[3 * i] = p[4 * i + 2];
        rgb[3 * i + 1] = p[4 * i + 1];
        rgb[3 * i + 2] = p[4 * i];
    }
    std::free(image);
    xcb_disconnect(c);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
