#include "QChartViewWithScrollBar.h"

#include <QCheckBox>
#include <QGraphicsLayout>
#include <QScrollBar>

#include <algorithm>
#include <optional>

#include "cube.h"

namespace {

// Series drawn through OpenGL are far cheaper at the live rates on a graphics card, but where
// the platform cannot compose OpenGL widgets (offscreen and the like) the chart's GL layer
// crashes the window at its first repaint, and on a software rasteriser it costs several
// times the painter's CPU and memory, upsets the tick and covers the callouts. The series
// are drawn by the painter there; the 3-D view keeps OpenGL.
bool series_may_use_opengl()
{
    static const bool supported =
        cube::platform_supports_gl_widgets() && !cube::is_software_renderer(cube::gl_renderer());
    return supported;
}

// The one opaque colour the brush paints everywhere, if it does: a solid brush's, or a gradient's
// whose stops all have that colour (the chart themes' plain backgrounds are such gradients).
std::optional<QColor> single_colour(const QBrush& brush)
{
    if (brush.style() == Qt::SolidPattern)
        return brush.color().alpha() == 255 ? std::optional<QColor>(brush.color()) : std::nullopt;
    const QGradient* gradient = brush.gradient();
    if (!gradient || gradient->stops().isEmpty())
        return std::nullopt;
    const QColor colour = gradient->stops().first().second;
    for (const QGradientStop& stop : gradient->stops()) {
        if (stop.second != colour)
            return std::nullopt;
    }
    return colour.alpha() == 255 ? std::optional<QColor>(colour) : std::nullopt;
}

} // namespace

QChartViewWithScrollBar::QChartViewWithScrollBar(QWidget* parent)
    : QChartView(parent)
{
    // The series show what the plot's columns can show: a new x range, y scale or plot area asks
    // for new columns. The plot area is looked at once its layout is over.
    connect(&x_axis, &QValueAxis::rangeChanged, this, [this] {
        if (x_axis_type != axis_log)
            columns_changed();
    });
    connect(&x_log_axis, &QLogValueAxis::rangeChanged, this, [this] {
        if (x_axis_type == axis_log)
            columns_changed();
    });
    // A linear y range's scale decides which points lie on the line through the others.
    connect(&y_axis, &QValueAxis::rangeChanged, this, [this] {
        if (y_axis_type == axis_linear)
            columns_changed();
    });
    connect(chart(), &QChart::plotAreaChanged, this, &QChartViewWithScrollBar::columns_changed, Qt::QueuedConnection);
}

QChartViewWithScrollBar::~QChartViewWithScrollBar()
{
    // The chart deletes what it holds after this view's members are gone: take back the
    // callouts, the series and the axes first (Qt aborts when an axis dies still attached).
    disconnect(chart(), nullptr, this, nullptr);
    clear_callouts();
    for (const auto& line : series) {
        if (on_chart(line.get()))
            chart()->removeSeries(line.get());
    }
    const QList<QAbstractAxis*> attached = chart()->axes();
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{&x_axis, &y_axis, &x_log_axis, &y_log_axis,
                                                                     &y_category_axis}) {
        if (attached.contains(axis))
            chart()->removeAxis(axis);
    }
}

void QChartViewWithScrollBar::keep_wheel_event()
{
    wheel_kept = true;
}

bool QChartViewWithScrollBar::event(QEvent* event)
{
    // A scroll area lets every wheel turn go on to its parent, handled or not; one the chart
    // used stops here.
    if (event->type() == QEvent::Wheel && wheel_kept) {
        wheel_kept = false;
        event->accept();
        return true;
    }
    return QChartView::event(event);
}

QAbstractAxis* QChartViewWithScrollBar::x_axis_in_use()
{
    return x_axis_type == axis_log ? static_cast<QAbstractAxis*>(&x_log_axis) : &x_axis;
}

const QAbstractAxis* QChartViewWithScrollBar::x_axis_in_use() const
{
    return const_cast<QChartViewWithScrollBar*>(this)->x_axis_in_use();
}

QAbstractAxis* QChartViewWithScrollBar::y_axis_in_use()
{
    switch (y_axis_type) {
    case axis_linear:
        return &y_axis;
    case axis_log:
        return &y_log_axis;
    case axis_category:
        return &y_category_axis;
    default:
        return nullptr;
    }
}

const QAbstractAxis* QChartViewWithScrollBar::y_axis_in_use() const
{
    return const_cast<QChartViewWithScrollBar*>(this)->y_axis_in_use();
}

bool QChartViewWithScrollBar::on_chart(const QLineSeries* line) const
{
    const QList<QAbstractSeries*> shown = chart()->series();
    return std::find(shown.cbegin(), shown.cend(), line) != shown.cend();
}

void QChartViewWithScrollBar::setup_chart(int count, bool interrupts)
{
    interrupt_chart = interrupts;
    series_count = count;
    for (const auto& line : series) {
        if (on_chart(line.get()))
            chart()->removeSeries(line.get());
    }
    series.clear();
    for (int i = 0; i < count; ++i)
        series.push_back(std::make_unique<QLineSeries>());
    stores.assign(std::size_t(count), LineStore());
    shown_columns.assign(std::size_t(count), LineStore::Columns());
    stale.assign(std::size_t(count), false);
    owed.assign(std::size_t(count), false);
    check_boxes = QList<QCheckBox*>(count, nullptr);

    x_axis.setMin(0);
    x_axis.setMax(10);
    x_axis.setTickCount(5);
    x_log_axis.setMin(0.1);
    x_log_axis.setMax(1000);
    x_log_axis.setBase(10);
    x_log_axis.setLabelFormat(QStringLiteral("%1.0e"));
    x_log_axis.setMinorTickCount(5);
    chart()->addAxis(x_axis_in_use(), Qt::AlignBottom);

    y_axis.setMin(-10);
    y_axis.setMax(10);
    y_axis.setTickCount(5);
    y_log_axis.setMin(0.1);
    y_log_axis.setMax(1000);
    y_log_axis.setBase(10);
    y_log_axis.setLabelFormat(QStringLiteral("%1.0e"));
    y_log_axis.setMinorTickCount(5);
    if (interrupt_chart) {
        y_axis_type = axis_category;
        y_category_axis.setMin(-1);
        y_category_axis.setMax(2 * count);
        y_category_axis.setTickCount(2 * count);
        y_category_axis.setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    }
    if (QAbstractAxis* y = y_axis_in_use())
        chart()->addAxis(y, Qt::AlignLeft);

    chart()->legend()->setAlignment(Qt::AlignRight);
    setMouseTracking(true);
    viewport()->setCursor(Qt::CrossCursor);
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    horizontal_bar->hide();
    vertical_bar->hide();

    if (count == 3 || count == 4) {
        static const char* const axis_names[] = {"X", "Y", "Z", "N"};
        for (int i = 0; i < count; ++i)
            series[i]->setName(series_prefix + QLatin1String(axis_names[i]));
    } else if (count == 1) {
        series[0]->setName(series_prefix);
    }
    if (count == 1 || count == 3 || count == 4) {
        for (const auto& line : series)
            line->setUseOpenGL(series_may_use_opengl());
    }
    frame->hide();
    fill_background_plainly();
}

void QChartViewWithScrollBar::fill_background_plainly()
{
    // The chart covers the viewport, and its background is drawn as a shape: rasterised line by
    // line, a gradient even where it is one colour, and handed to Qt's pooled threads at every
    // repaint, on top of the viewport's own fill. Where it is one colour the view fills it as a
    // rectangle instead, once, and the viewport leaves its fill out. The view then repaints only
    // the rectangles its items changed (a scrolling chart's lines and x labels, not its legend,
    // y axis and titles), each filled plainly.
    const std::optional<QColor> colour = single_colour(chart()->backgroundBrush());
    if (!colour)
        return;
    setBackgroundBrush(*colour);
    chart()->setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
}

void QChartViewWithScrollBar::bind_check_box(uint8_t index, QCheckBox* box)
{
    check_boxes[index] = box;
    if (index <= 2)
        connect(box, &QCheckBox::stateChanged, this, [this] { rescale(range_mode); });
}

void QChartViewWithScrollBar::channel_box_changed(uint8_t index, int state)
{
    if (state != 0)
        show_series(index);
    else
        hide_series(index);
    chart()->update();
    rescale(range_mode);
}

void QChartViewWithScrollBar::connect_series_signals()
{
    const auto connect_box = [this](uint8_t i) {
        connect(check_boxes[i], &QCheckBox::stateChanged, this, [this, i](int state) { channel_box_changed(i, state); });
    };
    const auto connect_hover = [this](uint8_t i) {
        QLineSeries* line = series[i].get();
        connect(line, &QLineSeries::hovered, this,
                [this, line](const QPointF& point, bool state) { show_callout(point, state, line->name()); });
    };
    const auto connect_hold = [this](uint8_t i) {
        connect(series[i].get(), &QLineSeries::doubleClicked, this, &QChartViewWithScrollBar::hold_callout);
    };

    if (series_count == 3 || series_count == 4) {
        for (uint8_t i = 0; i < 3; ++i)
            connect_box(i);
        for (uint8_t i = 0; i < 3; ++i)
            connect_hover(i);
        for (uint8_t i = 0; i < 3; ++i) {
            check_boxes[i]->setCheckState(Qt::Checked);
            connect_hold(i);
        }
        if (series_count == 4) {
            connect_box(3);
            connect_hover(3);
            check_boxes[3]->setCheckState(Qt::Checked);
            connect_hold(3);
        }
    } else if (series_count == 1) {
        connect_box(0);
        connect_hover(0);
        connect_hold(0);
    }
}

void QChartViewWithScrollBar::put_on_chart(std::size_t index)
{
    QLineSeries* line = series[index].get();
    chart()->addSeries(line);
    line->attachAxis(x_axis_in_use());
    if (QAbstractAxis* y = y_axis_in_use())
        line->attachAxis(y);
    line->setVisible(true);
}

void QChartViewWithScrollBar::take_off_chart(std::size_t index)
{
    QLineSeries* line = series[index].get();
    line->detachAxis(x_axis_in_use());
    if (QAbstractAxis* y = y_axis_in_use())
        line->detachAxis(y);
    chart()->removeSeries(line);
}

void QChartViewWithScrollBar::show_series(uint8_t index)
{
    if (chart()->series().isEmpty())
        frame->show();
    if (on_chart(series[index].get()))
        return;
    // The legend lists the lines in the order they joined the chart. The lines of a higher index
    // leave and join again behind this one, so that it always reads X, Y, Z: a channel box
    // ticked before the sensor's axes are shown would otherwise put its line first.
    std::vector<std::size_t> later;
    for (std::size_t i = std::size_t(index) + 1; i < series.size(); ++i) {
        if (on_chart(series[i].get())) {
            take_off_chart(i);
            later.push_back(i);
        }
    }
    put_on_chart(index);
    for (const std::size_t i : later)
        put_on_chart(i);
}

void QChartViewWithScrollBar::hide_series(uint8_t index)
{
    if (on_chart(series[index].get()))
        take_off_chart(index);
    // A box that is hidden stands for a channel the sensor lacks: it keeps no frame open.
    const bool channel_left = std::any_of(check_boxes.cbegin(), check_boxes.cend(), [](const QCheckBox* box) {
        return box && box->isChecked() && !box->isHidden();
    });
    if (!channel_left)
        frame->hide();
}

void QChartViewWithScrollBar::show_channel(uint8_t index)
{
    show_series(index);
    check_boxes[index]->show();
    check_boxes[index]->setChecked(true);
}

void QChartViewWithScrollBar::hide_channel(uint8_t index)
{
    hide_series(index);
    check_boxes[index]->hide();
    check_boxes[index]->setChecked(false);
}

void QChartViewWithScrollBar::hide_all_series()
{
    for (int i = 0; i < series_count; ++i)
        hide_series(uint8_t(i));
}

void QChartViewWithScrollBar::uncheck_all_channels()
{
    for (QCheckBox* box : check_boxes) {
        if (box)
            box->setChecked(false);
    }
}

bool QChartViewWithScrollBar::all_series_empty() const
{
    return std::all_of(stores.cbegin(), stores.cend(), [](const LineStore& store) { return store.isEmpty(); });
}

void QChartViewWithScrollBar::set_interrupt_axis(uint8_t tick_count)
{
    y_axis.setTickCount(tick_count);
    y_category_axis.setTickCount(tick_count);
    // Each line runs between two levels of its own (InterruptLines::base), so each has its own
    // pair of labels. The axis ignores a label it already has.
    static const char* const labels[] = {"low", "high", "Low", "High", "LOW", "HIGH"};
    for (int level = 0; level < 6; ++level)
        y_category_axis.append(QLatin1String(labels[level]), level);
}

void QChartViewWithScrollBar::set_y_axis_title(const QString& title)
{
    y_axis.setTitleText(title);
    y_log_axis.setTitleText(title);
    y_category_axis.setTitleText(title);
}

void QChartViewWithScrollBar::replace_x_axis(QAbstractAxis* old_axis, QAbstractAxis* new_axis)
{
    const QList<QAbstractAxis*> horizontal = chart()->axes(Qt::Horizontal);
    if (horizontal.contains(old_axis))
        chart()->removeAxis(old_axis);
    if (!horizontal.contains(new_axis))
        chart()->addAxis(new_axis, Qt::AlignBottom);
    for (QAbstractSeries* line : chart()->series()) {
        const QList<QAbstractAxis*> attached = line->attachedAxes();
        if (attached.contains(old_axis))
            line->detachAxis(old_axis);
        if (!attached.contains(new_axis))
            line->attachAxis(new_axis);
    }
}

void QChartViewWithScrollBar::use_linear_x_axis()
{
    x_axis_type = axis_linear;
    replace_x_axis(&x_log_axis, &x_axis);
    columns_changed();
}

void QChartViewWithScrollBar::use_log_x_axis()
{
    x_axis_type = axis_log;
    replace_x_axis(&x_axis, &x_log_axis);
    columns_changed();
}
