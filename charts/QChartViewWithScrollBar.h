#pragma once

#include <QCategoryAxis>
#include <QChartView>
#include <QLineSeries>
#include <QList>
#include <QLogValueAxis>
#include <QString>
#include <QValueAxis>

#include <cstdint>
#include <memory>
#include <vector>

#include "AxisType.h"
#include "CalloutEntry.h"
#include "LineStore.h"
#include "RangeMode.h"

class QCheckBox;
class QScrollBar;

// The chart widget of every chart group of the main window: a chart view with its own axes, one
// line series per measured channel bound to that channel's check box, a horizontal and a vertical
// scroll bar, hover and held callouts, and the range model the bars, the zoom and the automatic
// rescaling work on. It knows nothing of sensors or boards; everything runs in the GUI thread.
//
// The owner fills horizontal_bar, vertical_bar, frame, name, series_prefix, unit, the axis titles
// and, where the chart needs them, x_axis_type and y_axis_type; then calls setup_chart,
// bind_check_box for every index, connect_series_signals and, for charts with live bars,
// connect_scroll_bars. Indexes passed to the operations are below series_count.
//
// Scroll-bar scale: a bar position p of 0 to 10^9 stands for full_min + p (full_max - full_min)
// / 10^9 on a linear axis, and for the same in log10 terms on a logarithmic one.
class QChartViewWithScrollBar : public QChartView
{
    Q_OBJECT

public:
    explicit QChartViewWithScrollBar(QWidget* parent = nullptr);
    ~QChartViewWithScrollBar() override;

    static constexpr int bar_scale = 1000000000;

    // --- Structure, series and channel boxes ----------------------------------------------
    void setup_chart(int series_count, bool interrupt_chart);
    void bind_check_box(uint8_t index, QCheckBox* box);
    void connect_series_signals();
    void show_series(uint8_t index);
    void hide_series(uint8_t index);
    void show_channel(uint8_t index);
    void hide_channel(uint8_t index);
    void hide_all_series();
    void uncheck_all_channels();
    bool all_series_empty() const;
    void set_interrupt_axis(uint8_t tick_count);
    void set_y_axis_title(const QString& title);
    void use_linear_x_axis();
    void use_log_x_axis();

    // --- Ranges, zoom and scroll bars -----------------------------------------------------
    void set_y_range(double min, double max);
    void reset_x_range();
    void reset_y_range();
    void fit_x_to_data();
    void trim_series(uint8_t index, double window);
    // Appends the points to line `index` and drops those that trim_series would drop. With
    // `restart` the line's present points are dropped first.
    void append_points(uint8_t index, const QList<QPointF>& points, double window, bool restart = false);
    // Gives line `index` these points. A logarithmic axis cannot place a value at zero or below,
    // and a chart then leaves the whole series off it: such points stay off the series, while
    // all_points() and the CSV export keep them.
    void set_points(uint8_t index, const QList<QPointF>& points);
    // All points of line `index`, shown or not; what everything that reads a line's data reads.
    QList<QPointF> all_points(uint8_t index) const;
    qsizetype point_count(uint8_t index) const;
    void scale_series(uint8_t index, double factor);
    void scale_y_range(double factor);
    void rescale(int range_mode);
    // rescale for a view on screen; one off screen takes its ranges when it is shown (each new
    // range would lay out its axis labels again for nobody).
    void rescale_when_shown(int range_mode);
    void reset_chart();
    // The full ranges back to those of a chart that never held data (all 0), so that the next
    // reset_chart shows what such a chart shows rather than the last data's ranges.
    void forget_full_ranges();
    // Zooms to a sub-rectangle of the visible area, given as fractions of its width from the
    // left and of its height from the top. False when the visible width or height is already
    // below 1e-6 (decades on a logarithmic axis).
    bool zoom_to(double x0, double y0, double x1, double y1);
    bool x_range_within_full() const;
    bool y_range_within_full() const;
    bool x_zoomed_in() const;
    bool y_zoomed_in() const;
    void clamp_x_range();
    void clamp_y_range();
    void connect_scroll_bars();
    void disconnect_scroll_bars();
    void update_horizontal_bar();
    void update_vertical_bar();
    void scroll_bar_action(int action);
    void scroll_to(int h_pos, int h_page, int v_pos, int v_page, bool x_only);

    // Each line keeps all its points in a store of its own; its series holds what the plot can
    // show of them (LineStore::decimated for the current x range and plot area), rebuilt when the
    // points, the x range or the plot area change. Between hold_series and the matching
    // release_series the rebuilds wait, and each line whose points or columns changed is rebuilt
    // once at the release: a tick or a draw that changes points and ranges of several lines
    // hands each series its points once.
    void hold_series();
    void release_series();

    // --- Callouts and data text -----------------------------------------------------------
    void show_callout(const QPointF& point, bool state, const QString& series_name);
    void hold_callout();
    void update_callouts();
    void clear_callouts();
    QString chart_data_csv() const;

    // --- Members ---------------------------------------------------------------------------
    QScrollBar* horizontal_bar = nullptr;  // the form's, not owned
    QScrollBar* vertical_bar = nullptr;    // the form's, not owned
    QList<QCheckBox*> check_boxes;         // one per series, the form's
    QWidget* frame = nullptr;              // container of the chart, shown with its channels
    QString name;                          // stem of the export file names
    double full_x_min = 0;
    double full_x_max = 0;
    double full_y_min = 0;
    double full_y_max = 0;
    QValueAxis x_axis;
    QValueAxis y_axis;
    QLogValueAxis x_log_axis;
    QLogValueAxis y_log_axis;
    QCategoryAxis y_category_axis;
    int x_axis_type = axis_linear;  // AxisType: 0 x_axis, 1 x_log_axis
    int y_axis_type = axis_linear;  // AxisType: 0 y_axis, 1 y_log_axis, 2 y_category_axis
    int series_count = 0;
    QString unit;
    std::vector<std::unique_ptr<QLineSeries>> series;
    QString series_prefix;
    QList<CalloutEntry*> held_callouts;  // entries owned
    CalloutEntry* hover_callout = nullptr;  // owned; null until the first hover
    bool interrupt_chart = false;
    int range_mode = range_automatic;  // RangeMode of the last rescale: 0 automatic, 1 full, 2 manual

private:
    std::vector<LineStore> stores;
    // Per line, the columns its series was last decimated for.
    std::vector<LineStore::Columns> shown_columns;
    int hold_depth = 0;
    std::vector<bool> stale;  // lines to rebuild at the release
    std::vector<bool> owed;   // lines left without points while the view was off screen
    int owed_rescale = -1;    // the range mode of a rescale put off while off screen

    // Whether the view is on screen, or in a window not shown yet.
    bool drawn() const;
    // While held: the series on the chart give up their points until the release.
    void let_go_of_points();
    // An axis's range, applied so that a held view's chart maps no points for it.
    void set_axis_range(QAbstractAxis* axis, double min, double max);

    // The plot's columns now: the x range in use over the plot area's pixels.
    LineStore::Columns columns() const;
    // Rebuilds the series of line `index`, or marks it for the release while held. A view off
    // screen leaves its series empty until it is shown.
    void line_changed(std::size_t index);
    // Rebuilds the lines whose columns are no longer those of the plot.
    void columns_changed();
    void rebuild_series(std::size_t index);
    // First and last x of line `index`; false unless it holds two points.
    bool line_span(std::size_t index, double& first_x, double& last_x) const;
    // Min, max and smallest positive y of line `index`, folded into the three in the order a scan
    // of its points would visit them.
    void fold_extremes(std::size_t index, double& min, double& max, double& smallest_positive) const;
    void fit_x_between(double first, double last);
    // The y range of rescale's automatic mode for data of these extremes.
    void fit_y_to_extremes(double min, double max, double smallest_positive);

protected:
    // Hands the series that waited off screen their points.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

public:
    // The wheel turn the view is being handed was used by the chart tools, which see it first:
    // the view takes it, and the page that holds the view does not scroll with it.
    void keep_wheel_event();

signals:
    // The user acted on one of the view's scroll bars; both bars' slider positions and page
    // steps on the scroll-bar scale.
    void chart_scrolled(QChartViewWithScrollBar* chart, int Hslider_pos, int Hpage_step, int Vslider_pos,
                        int Vpage_step);

private:
    QAbstractAxis* x_axis_in_use();
    const QAbstractAxis* x_axis_in_use() const;
    // Null for a y type outside 0..2.
    QAbstractAxis* y_axis_in_use();
    const QAbstractAxis* y_axis_in_use() const;
    bool on_chart(const QLineSeries* line) const;
    // Line `index` onto the chart, behind the lines there, with the axes in use; and off again.
    void put_on_chart(std::size_t index);
    void take_off_chart(std::size_t index);
    // Paints the chart's background, where it is one colour, as one rectangle fill of the view.
    void fill_background_plainly();
    void channel_box_changed(uint8_t index, int state);
    // Takes old_axis off the chart and its series and puts new_axis in its place.
    void replace_x_axis(QAbstractAxis* old_axis, QAbstractAxis* new_axis);
    void connect_x_to_bar(bool on);
    void connect_y_to_bar(bool on);
    bool zoom_ranges(double x0, double y0, double x1, double y1);
    void update_bar(QScrollBar* bar, const QAbstractAxis* axis, double full_min, double full_max,
                    bool at_least_one_step);
    void scroll_axis(QAbstractAxis* axis, int pos, int page, double full_min, double full_max);

    bool wheel_kept = false;
};
