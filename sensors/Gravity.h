#pragma once

// One g in m/s2, wherever the program converts between the two units of acceleration.
inline constexpr double g_in_ms2 = 9.78;
