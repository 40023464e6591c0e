#pragma once

// One g in m/s2, wherever the program converts between the two units of acceleration.
inline constexpr double g_in_ms2 = 9.78;

// Its inverse, for the way back from m/s2 to g (the double nearest 1 / 9.78).
inline constexpr double ms2_in_g = 1.0 / g_in_ms2;
