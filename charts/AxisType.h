#pragma once

// Which of a chart view's axes is in use, as its x_axis_type and y_axis_type hold it (both
// ints: a value outside these selects no axis). The category axis is a y axis only.
enum AxisType : int {
    axis_linear = 0,
    axis_log = 1,
    axis_category = 2,
};
