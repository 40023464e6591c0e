// The range model of the chart view: full ranges, fitting, automatic rescaling, zoom, clamps
// and the scroll bars.
#include "QChartViewWithScrollBar.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool is_log(const QAbstractAxis* axis)
{
    return axis->type() == QAbstractAxis::AxisTypeLogValue;
}

// Value and category axes share QValueAxis's range.
double axis_min(const QAbstractAxis* axis)
{
    return is_log(axis) ? static_cast<const QLogValueAxis*>(axis)->min() : static_cast<const QValueAxis*>(axis)->min();
}

double axis_max(const QAbstractAxis* axis)
{
    return is_log(axis) ? static_cast<const QLogValueAxis*>(axis)->max() : static_cast<const QValueAxis*>(axis)->max();
}

// Minimum first, then maximum: each setter keeps min <= max, so any ordered pair ends up applied.
// An ordered pair goes in one step, which ends the same way with one range change instead of
// two: every change makes the chart map all points of its series again.
void apply_axis_range(QAbstractAxis* axis, double min, double max)
{
    if (is_log(axis)) {
        // A logarithmic axis refuses a whole range whose minimum it cannot show, but takes the
        // maximum of such a pair on its own.
        auto* log_axis = static_cast<QLogValueAxis*>(axis);
        if (min > 0 && min <= max) {
            log_axis->setRange(min, max);
        } else {
            log_axis->setMin(min);
            log_axis->setMax(max);
        }
    } else {
        auto* value_axis = static_cast<QValueAxis*>(axis);
        if (min <= max) {
            value_axis->setRange(min, max);
        } else {
            value_axis->setMin(min);
            value_axis->setMax(max);
        }
    }
}

// A value on the scroll-bar scale's own terms: itself on a linear axis, its decade on a
// logarithmic one.
double to_scale(double value, bool log)
{
    return log ? std::log10(value) : value;
}

double from_scale(double value, bool log)
{
    return log ? std::pow(10.0, value) : value;
}

// The range that brings the axis back inside its full range; false when it is inside.
bool clamped_range(const QAbstractAxis* axis, double full_min, double full_max, double& new_min, double& new_max)
{
    const double min = axis_min(axis);
    const double max = axis_max(axis);
    if (min < full_min) {
        new_min = full_min;
        new_max = max + (full_min - min);
    } else if (max > full_max) {
        new_min = min - (max - full_max);
        new_max = full_max;
    } else {
        return false;
    }
    return true;
}

// Zooms one axis to the fractions lo..hi of its visible range, kept inside the full range; false
// (nothing changed) when the visible range is narrower than 1e-6 in the axis's own terms.
bool zoom_axis(QAbstractAxis* axis, double lo, double hi, double full_min, double full_max, double* new_min,
               double* new_max)
{
    const bool log = is_log(axis);
    const double min = to_scale(axis_min(axis), log);
    const double width = to_scale(axis_max(axis), log) - min;
    if (width < 1e-6)
        return false;
    *new_min = from_scale(std::max(min + lo * width, to_scale(full_min, log)), log);
    *new_max = from_scale(std::min(min + hi * width, to_scale(full_max, log)), log);
    return true;
}

// An axis's range changes drive (on) or stop driving one of the view's bar slots; at most one
// connection each.
template <class Axis>
void link_axis_to_bar(Axis* axis, QChartViewWithScrollBar* view, void (QChartViewWithScrollBar::*slot)(), bool on)
{
    if (on)
        QObject::connect(axis, &Axis::rangeChanged, view, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(axis, &Axis::rangeChanged, view, slot);
}

} // namespace

void QChartViewWithScrollBar::set_axis_range(QAbstractAxis* axis, double min, double max)
{
    // While held, the series let go of their points before the first range change that would
    // make the chart map them again; a range that stays as it is leaves them in place.
    if (hold_depth > 0 && !(axis_min(axis) == min && axis_max(axis) == max))
        let_go_of_points();
    apply_axis_range(axis, min, max);
}

void QChartViewWithScrollBar::set_y_range(double min, double max)
{
    if (QAbstractAxis* y = y_axis_in_use())
        set_axis_range(y, min, max);
}

void QChartViewWithScrollBar::reset_x_range()
{
    set_axis_range(x_axis_in_use(), full_x_min, full_x_max);
}

void QChartViewWithScrollBar::reset_y_range()
{
    set_y_range(full_y_min, full_y_max);
}

void QChartViewWithScrollBar::fit_x_to_data()
{
    for (std::size_t i = 0; i < series.size(); ++i) {
        double first = 0;
        double last = 0;
        if (line_span(i, first, last)) {
            fit_x_between(first, last);
            return;
        }
    }
}

void QChartViewWithScrollBar::fit_x_between(double first, double last)
{
    // The full range first: the axis's change moves the scroll bar, which must measure the new
    // range against the new full range, not against the last data's (a bar left on the old
    // scale would scroll the new axis by the old one's steps).
    full_x_min = first;
    full_x_max = last;
    // The chart repaints what the new range changes, and nothing when it stays: the live tick
    // fits every chart at every turn, and the legend, the y axis and the titles of a chart that
    // scrolls stay as they are.
    set_axis_range(x_axis_in_use(), first, last);
}

void QChartViewWithScrollBar::scale_y_range(double factor)
{
    full_y_min *= factor;
    full_y_max *= factor;
    if (y_axis_type == axis_linear || y_axis_type == axis_log) {
        QAbstractAxis* y = y_axis_in_use();
        set_axis_range(y, axis_min(y) * factor, axis_max(y) * factor);
    }
}

void QChartViewWithScrollBar::rescale(int mode)
{
    range_mode = mode;
    double first = 0;
    double last = 0;
    std::size_t line = 0;
    while (line < series.size() && !line_span(line, first, last))
        ++line;
    if (line == series.size())
        return;
    update_callouts();
    // One rebuild of each series for both ranges.
    hold_series();
    fit_x_between(first, last);
    if (mode == range_automatic) {
        // The checked box decides, not whether the series is on the chart.
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        double smallest_positive = std::numeric_limits<double>::infinity();
        for (int i = 0; i < series_count; ++i) {
            if (check_boxes[i] && check_boxes[i]->isChecked())
                fold_extremes(std::size_t(i), min, max, smallest_positive);
        }
        fit_y_to_extremes(min, max, smallest_positive);
    }
    release_series();
}

void QChartViewWithScrollBar::rescale_when_shown(int mode)
{
    if (drawn()) {
        owed_rescale = -1;
        rescale(mode);
    } else {
        range_mode = mode;
        owed_rescale = mode;
    }
}

void QChartViewWithScrollBar::fit_y_to_extremes(double min, double max, double smallest_positive)
{
    if (min > max)
        min = max = 0;

    link_axis_to_bar(&y_axis, this, &QChartViewWithScrollBar::update_vertical_bar, false);
    link_axis_to_bar(&y_log_axis, this, &QChartViewWithScrollBar::update_vertical_bar, false);
    bool set = true;
    double low = 0;
    double high = 0;
    switch (y_axis_type) {
    case axis_linear:
        if (min == max) {
            low = min - 1;
            high = max + 1;
        } else {
            const double margin = 0.1 * std::abs(max - min);
            low = min - margin;
            high = max + margin;
        }
        break;
    case axis_log:
        // A logarithmic axis cannot show zero or below: its range starts at the smallest
        // positive value, and data with none leave it as it is.
        set = std::isfinite(smallest_positive);
        low = smallest_positive / 10;
        high = max * 10;
        break;
    case axis_category:
        low = min - 1;
        high = max + 1;
        break;
    default:
        set = false;
        break;
    }
    if (set) {
        full_y_min = low;
        full_y_max = high;
        set_y_range(low, high);
    }
    link_axis_to_bar(&y_axis, this, &QChartViewWithScrollBar::update_vertical_bar, true);
    link_axis_to_bar(&y_log_axis, this, &QChartViewWithScrollBar::update_vertical_bar, true);
}

void QChartViewWithScrollBar::reset_chart()
{
    hold_series();
    for (std::size_t i = 0; i < series.size(); ++i) {
        stores[i].clear();
        line_changed(i);
    }
    if (x_axis_type == axis_log)
        set_axis_range(&x_log_axis, 0.1, 1000);
    else
        set_axis_range(&x_axis, 0, 10);
    if (y_axis_type == axis_linear)
        set_axis_range(&y_axis, 0, 10);
    else if (y_axis_type == axis_log)
        set_axis_range(&y_log_axis, 0.1, 1000);
    reset_x_range();
    reset_y_range();
    rescale(range_mode);
    release_series();
}

void QChartViewWithScrollBar::forget_full_ranges()
{
    full_x_min = 0;
    full_x_max = 0;
    full_y_min = 0;
    full_y_max = 0;
}

bool QChartViewWithScrollBar::zoom_to(double x0, double y0, double x1, double y1)
{
    // One rebuild of each series for both ranges.
    hold_series();
    const bool zoomed = zoom_ranges(x0, y0, x1, y1);
    release_series();
    return zoomed;
}

bool QChartViewWithScrollBar::zoom_ranges(double x0, double y0, double x1, double y1)
{
    double min = 0;
    double max = 0;
    if (!zoom_axis(x_axis_in_use(), x0, x1, full_x_min, full_x_max, &min, &max))
        return false;
    set_axis_range(x_axis_in_use(), min, max);
    if (y_axis_type != axis_linear && y_axis_type != axis_log)
        return true;
    // Fractions of the height count from the top, the axis from the bottom.
    if (!zoom_axis(y_axis_in_use(), 1 - y1, 1 - y0, full_y_min, full_y_max, &min, &max))
        return false;
    set_y_range(min, max);
    return true;
}

bool QChartViewWithScrollBar::x_range_within_full() const
{
    const QAbstractAxis* x = x_axis_in_use();
    return axis_min(x) >= full_x_min && axis_max(x) <= full_x_max;
}

bool QChartViewWithScrollBar::y_range_within_full() const
{
    if (y_axis_type != axis_linear && y_axis_type != axis_log)
        return true;
    const QAbstractAxis* y = y_axis_in_use();
    return axis_min(y) >= full_y_min && axis_max(y) <= full_y_max;
}

bool QChartViewWithScrollBar::x_zoomed_in() const
{
    const QAbstractAxis* x = x_axis_in_use();
    return full_x_max - full_x_min > axis_max(x) - axis_min(x);
}

bool QChartViewWithScrollBar::y_zoomed_in() const
{
    if (y_axis_type != axis_linear && y_axis_type != axis_log)
        return false;
    const QAbstractAxis* y = y_axis_in_use();
    return full_y_max - full_y_min > axis_max(y) - axis_min(y);
}

void QChartViewWithScrollBar::clamp_x_range()
{
    double min = 0;
    double max = 0;
    if (clamped_range(x_axis_in_use(), full_x_min, full_x_max, min, max))
        set_axis_range(x_axis_in_use(), min, max);
}

void QChartViewWithScrollBar::clamp_y_range()
{
    double min = 0;
    double max = 0;
    if ((y_axis_type == axis_linear || y_axis_type == axis_log) &&
        clamped_range(y_axis_in_use(), full_y_min, full_y_max, min, max))
        set_axis_range(y_axis_in_use(), min, max);
}

void QChartViewWithScrollBar::connect_x_to_bar(bool on)
{
    if (x_axis_type == axis_log)
        link_axis_to_bar(&x_log_axis, this, &QChartViewWithScrollBar::update_horizontal_bar, on);
    else
        link_axis_to_bar(&x_axis, this, &QChartViewWithScrollBar::update_horizontal_bar, on);
}

void QChartViewWithScrollBar::connect_y_to_bar(bool on)
{
    if (y_axis_type == axis_linear)
        link_axis_to_bar(&y_axis, this, &QChartViewWithScrollBar::update_vertical_bar, on);
    else if (y_axis_type == axis_log)
        link_axis_to_bar(&y_log_axis, this, &QChartViewWithScrollBar::update_vertical_bar, on);
}

void QChartViewWithScrollBar::connect_scroll_bars()
{
    connect_x_to_bar(true);
    connect_y_to_bar(true);
    // Unique: the connect command connects the live charts again at every disconnection.
    connect(vertical_bar, &QScrollBar::actionTriggered, this, &QChartViewWithScrollBar::scroll_bar_action,
            Qt::UniqueConnection);
    connect(horizontal_bar, &QScrollBar::actionTriggered, this, &QChartViewWithScrollBar::scroll_bar_action,
            Qt::UniqueConnection);
}

void QChartViewWithScrollBar::disconnect_scroll_bars()
{
    connect_x_to_bar(false);
    connect_y_to_bar(false);
    vertical_bar->hide();
    horizontal_bar->hide();
}

void QChartViewWithScrollBar::update_bar(QScrollBar* bar, const QAbstractAxis* axis, double full_min,
                                         double full_max, bool at_least_one_step)
{
    const bool log = is_log(axis);
    const double min = to_scale(axis_min(axis), log);
    const double max = to_scale(axis_max(axis), log);
    const double lo = to_scale(full_min, log);
    const double hi = to_scale(full_max, log);
    // A full range that a logarithmic axis cannot show (an end at zero or below) has no place
    // on the scale: the bar stays hidden rather than turn infinities into positions.
    const bool placeable = std::isfinite(lo) && std::isfinite(hi);
    if (placeable && min >= lo && max <= hi && !(min == lo && max == hi)) {
        const int page = int((max - min) * bar_scale / (hi - lo));
        const int position = int((min - lo) * bar_scale / (hi - lo));
        const int step = (at_least_one_step && page <= 0) ? 1 : page;
        bar->show();
        bar->setMaximum(bar_scale - step);
        bar->setPageStep(step);
        bar->setValue(position);
        if (page == bar_scale)
            bar->hide();
    } else {
        bar->hide();
        bar->setPageStep(bar_scale);
        bar->setValue(0);
    }
}

void QChartViewWithScrollBar::update_horizontal_bar()
{
    update_bar(horizontal_bar, x_axis_in_use(), full_x_min, full_x_max, true);
}

void QChartViewWithScrollBar::update_vertical_bar()
{
    if (y_axis_type == axis_linear || y_axis_type == axis_log)
        update_bar(vertical_bar, y_axis_in_use(), full_y_min, full_y_max, false);
    if (interrupt_chart)
        vertical_bar->hide();
}

void QChartViewWithScrollBar::scroll_bar_action(int action)
{
    // Slider positions, not values: the bar has moved its slider but not yet its value.
    const int h_pos = horizontal_bar->sliderPosition();
    const int h_page = horizontal_bar->pageStep();
    const int v_pos = vertical_bar->sliderPosition();
    const int v_page = vertical_bar->pageStep();
    if (action != QAbstractSlider::SliderNoAction)
        scroll_to(h_pos, h_page, v_pos, v_page, false);
    emit chart_scrolled(this, h_pos, h_page, v_pos, v_page);
}

void QChartViewWithScrollBar::scroll_axis(QAbstractAxis* axis, int pos, int page, double full_min, double full_max)
{
    const bool log = is_log(axis);
    const double lo = to_scale(full_min, log);
    const double hi = to_scale(full_max, log);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    const double step = (hi - lo) / bar_scale;
    set_axis_range(axis, from_scale(lo + double(pos) * step, log), from_scale(lo + (double(pos) + page) * step, log));
}

void QChartViewWithScrollBar::scroll_to(int h_pos, int h_page, int v_pos, int v_page, bool x_only)
{
    hold_series();
    // The bar slots are off while the axes move, so the bars keep what the user gave them.
    connect_x_to_bar(false);
    scroll_axis(x_axis_in_use(), h_pos, h_page, full_x_min, full_x_max);
    chart()->update();
    connect_x_to_bar(true);
    if (!x_only && (y_axis_type == axis_linear || y_axis_type == axis_log)) {
        connect_y_to_bar(false);
        scroll_axis(y_axis_in_use(), v_pos, v_page, full_y_min, full_y_max);
        chart()->update();
        connect_y_to_bar(true);
    }
    release_series();
    update_callouts();
}
