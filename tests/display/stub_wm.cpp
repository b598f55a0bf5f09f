// SPDX-License-Identifier: MIT
// A stand-in for three kinds of window manager on the X server at DISPLAY,
// until it is killed:
//   stub_wm            announces a manager the way EWMH managers do, by a
//                      check window named on the root, and does nothing
//                      else: beside twm, a manager that publishes no frame
//                      extents
//   stub_wm shrink H   announces itself and manages the windows, unframed:
//                      maps them and gives each the place and size it asks
//                      for, but at most H pixels tall from the start, as
//                      managers that shrink a window to their work area do
//   stub_wm late       manages the windows, unframed, giving each the place
//                      and size it asks for, and publishes frame extents
//                      of none on each side as it maps a window, then half
//                      a second later extents of 4, 4, 30, 4 (left, right,
//                      top, bottom): a frame that comes after the first
//                      map, as awesome's title bar does
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

int main(int argc, char** argv) {
    const bool shrink = argc == 3 && std::strcmp(argv[1], "shrink") == 0;
    const bool late = argc == 2 && std::strcmp(argv[1], "late") == 0;
    if (argc != 1 && !shrink && !late) {
        std::fprintf(stderr, "usage: %s [shrink HEIGHT | late]\n", argv[0]);
        return 2;
    }
    const bool manage = shrink || late;
    const uint32_t tallest = shrink ? uint32_t(std::atoi(argv[2])) : UINT32_MAX;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "stub_wm: cannot reach the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (manage) {
        const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        if (xcb_generic_error_t* error =
                xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &redirect))) {
            std::free(error);
            std::fprintf(stderr, "stub_wm: another window manager runs\n");
            return 1;
        }
    }
    const auto intern = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    };
    const xcb_atom_t checkAtom = intern("_NET_SUPPORTING_WM_CHECK"), extents = intern("_NET_FRAME_EXTENTS");
    if (checkAtom == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) return 1;
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const xcb_window_t w : {root, check})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7F) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
                if (g && g->height > tallest) {
                    const uint32_t height = tallest;
                    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_HEIGHT, &height);
                }
                std::free(g);
                const uint32_t none[4] = {0, 0, 0, 0}, frame[4] = {4, 4, 30, 4};
                if (late) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, extents, XCB_ATOM_CARDINAL, 32, 4, none);
                xcb_map_window(c, w);
                if (late) {
                    xcb_flush(c);
                    usleep(500 * 1000);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, extents, XCB_ATOM_CARDINAL, 32, 4, frame);
                }
                break;
            }
            case XCB_CONFIGURE_REQUEST: {
                const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(event);
                // The values in the order of their bits in the mask.
                uint32_t values[7];
                int n = 0;
                const uint16_t mask = r->value_mask;
                if (mask & XCB_CONFIG_WINDOW_X) values[n++] = uint32_t(r->x);
                if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = uint32_t(r->y);
                if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = r->width;
                if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = std::min<uint32_t>(r->height, tallest);
                if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = r->border_width;
                if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = r->sibling;
                if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = r->stack_mode;
                xcb_configure_window(c, r->window, mask, values);
                break;
            }
            default:
                break;
        }
        std::free(event);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}
