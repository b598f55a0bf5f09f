// The points file of the start-up polygon, the drawing area's rectangle
// (100, 150)-(500, 450), at 3 passes: 32 lines, 320 bytes.
#pragma once

inline constexpr char StartupFile[] =
    "275, 150\r\n325, 150\r\n369, 155\r\n406, 164\r\n437, 178\r\n463, 197\r\n481, 220\r\n494, 248\r\n"
    "500, 281\r\n500, 319\r\n494, 352\r\n481, 380\r\n463, 403\r\n437, 422\r\n406, 436\r\n369, 445\r\n"
    "325, 450\r\n275, 450\r\n231, 445\r\n194, 436\r\n163, 422\r\n137, 403\r\n119, 380\r\n106, 352\r\n"
    "100, 319\r\n100, 281\r\n106, 248\r\n119, 220\r\n137, 197\r\n163, 178\r\n194, 164\r\n231, 155\r\n";
