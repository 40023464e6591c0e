#pragma once

// How a chart's y range is chosen at a rescale: from the data, from the sensor's full ranges,
// or as the user set it. Held as an int (MainWindow::range_mode, a chart view's range_mode),
// so the values stay these.
enum RangeMode : int {
    range_automatic = 0,
    range_full = 1,
    range_manual = 2,
};
