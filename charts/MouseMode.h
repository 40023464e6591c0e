#pragma once

#include <cstdint>

// What dragging on a chart does: draw a zoom band or scroll the view.
enum MouseMode : uint32_t {
    mouse_zoom = 0,
    mouse_scroll = 1,
};
