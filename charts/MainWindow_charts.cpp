// The window's 29 chart views, set up from one table, and the one operation that empties chart
// groups and, on request, the sensor's configuration views.
#include "MainWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QFontMetrics>
#include <QIcon>
#include <QPen>
#include <QScrollBar>

#include <array>

#include "ChartsKeyBoardEventsFilter.h"
#include "ChartsMouseEventsFilter.h"
#include "InterruptLines.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"
#include "TreeModel.h"
#include "ui_MainWindow.h"

namespace {

enum class Axes { Linear, LogY, LogXY, Category };

// Series colours of a chart group, one per series; an empty list keeps the theme's pens.
using Pens = std::array<QRgb, 4>;
const Pens accel_pens{qRgb(14, 158, 226), qRgb(152, 204, 72), qRgb(248, 167, 0)};
const Pens gyro_pens{qRgb(100, 80, 230), qRgb(251, 128, 114), qRgb(28, 158, 119)};
const Pens interrupt_pens{InterruptLines::colours[0], InterruptLines::colours[1], InterruptLines::colours[2]};
const Pens temperature_pens{qRgb(127, 127, 127)};
const Pens adc_pens{qRgb(255, 0, 0)};
const Pens magnet_pens{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 255, 255)};
const Pens magnet_temperature_pens{qRgb(255, 51, 196)};

struct ChartSetup
{
    const char* view;  // the form's object name
    const char* name;
    int series;
    bool interrupts;
    const char* prefix;
    const char* x_title;
    const char* y_title;
    Axes axes;
    const char* unit;
    std::array<const char*, 4> boxes;  // channel boxes by series index; the rest null
    bool scroll;                       // scroll bars live from the start
    const Pens* pens;                  // null: the theme's pens
    bool cream_background;
};

const char* const time_title = "Time (s)";
const char* const frequency_title = "Frequency (Hz)";
const char* const tau_title = "𝜏 scale";

// In set-up order, which is also the order of MainWindow::charts.
const ChartSetup chart_setups[] = {
    {"chartView_rt_accel", "RealtimeView_Acceleration", 3, false, "A", time_title, "Acceleration (m/s2)",
     Axes::Linear, "m/s2", {"checkBox_AX", "checkBox_AY", "checkBox_AZ"}, false, &accel_pens, false},
    {"chartView_fv_accel", "FullView_Acceleration", 3, false, "A", time_title, "Acceleration (m/s2)",
     Axes::Linear, "m/s2", {"checkBox_AX", "checkBox_AY", "checkBox_AZ"}, true, &accel_pens, false},
    {"chartView_da_accel", "FFT_Acceleration", 3, false, "A", frequency_title, "Acceleration (m/s2)",
     Axes::LogY, "m/s2", {"checkBox_AX", "checkBox_AY", "checkBox_AZ"}, true, &accel_pens, false},
    {"chartView_av_accel", "Allan_Variance_Acceleration", 3, false, "A", tau_title, "Acceleration (m/s2)",
     Axes::LogXY, "m/s2", {"checkBox_AX", "checkBox_AY", "checkBox_AZ"}, false, &accel_pens, false},
    {"chartView_load_accel", "LoadedFile_Acceleration", 3, false, "A", time_title, "Acceleration (m/s2)",
     Axes::Linear, "m/s2", {"checkBox_load_AX", "checkBox_load_AY", "checkBox_load_AZ"}, true, &accel_pens, false},

    {"chartView_rt_angular_accel", "RealtimeView_AngularAcceleration", 3, false, "AA", time_title,
     "Angular Acceleration (rad/s2)", Axes::Linear, "rad/s2", {"checkBox_AAX", "checkBox_AAY", "checkBox_AAZ"},
     false, nullptr, false},
    {"chartView_fv_angular_accel", "FullView_Angular_Acceleration", 3, false, "AA", time_title,
     "Angular Acceleration (rad/s2)", Axes::Linear, "rad/s2", {"checkBox_AAX", "checkBox_AAY", "checkBox_AAZ"},
     true, nullptr, false},
    {"chartView_da_angular_accel", "FFT_Angular_Acceleration", 3, false, "AA", frequency_title,
     "Angular Acceleration (rad/s2)", Axes::LogY, "rad/s2", {"checkBox_AAX", "checkBox_AAY", "checkBox_AAZ"},
     true, nullptr, false},
    {"chartView_av_angular_accel", "Allan_Variance_Angular_Acceleration", 3, false, "AA", tau_title,
     "Angular Acceleration (rad/s2)", Axes::LogXY, "rad/s2", {"checkBox_AAX", "checkBox_AAY", "checkBox_AAZ"},
     true, nullptr, false},
    {"chartView_load_angular_accel", "LoadedFile_Angular_Acceleration", 3, false, "AA", time_title,
     "Angular Acceleration (rad/s2)", Axes::Linear, "rad/s2",
     {"checkBox_load_AAX", "checkBox_load_AAY", "checkBox_load_AAZ"}, true, nullptr, false},

    {"chartView_rt_gyro", "RealtimeView_Gyroscope", 3, false, "G", time_title, "Gyro (°/s)", Axes::Linear, "°/s",
     {"checkBox_GX", "checkBox_GY", "checkBox_GZ"}, false, &gyro_pens, false},
    {"chartView_fv_gyro", "FullView_Gyroscope", 3, false, "G", time_title, "Gyro (°/s)", Axes::Linear, "°/s",
     {"checkBox_GX", "checkBox_GY", "checkBox_GZ"}, true, &gyro_pens, false},
    {"chartView_da_gyro", "FFT_Gyroscope", 3, false, "G", frequency_title, "Gyro (°/s)", Axes::LogY, "°/s",
     {"checkBox_GX", "checkBox_GY", "checkBox_GZ"}, true, &gyro_pens, false},
    // A name of its own: exports of this chart must not overwrite the acceleration chart's.
    {"chartView_av_gyro", "Allan_Variance_Gyroscope", 3, false, "G", tau_title, "Gyroscope (deg/s)", Axes::LogXY,
     "deg/s", {"checkBox_GX", "checkBox_GY", "checkBox_GZ"}, false, &gyro_pens, false},
    {"chartView_load_gyro", "LoadedFile_Gyroscope", 3, false, "G", time_title, "Gyro (°/s)", Axes::Linear, "°/s",
     {"checkBox_load_GX", "checkBox_load_GY", "checkBox_load_GZ"}, true, &gyro_pens, false},

    {"chartView_fv_interrupts", "FullView_Interrupts", 3, true, "", time_title, "Interrupts", Axes::Category, "",
     {"checkBox_I0", "checkBox_I1", "checkBox_I2"}, true, &interrupt_pens, false},
    {"chartView_load_interrupts", "LoadedFile_Interrupts", 3, true, "", time_title, "Interrupts", Axes::Category, "",
     {"checkBox_load_I0", "checkBox_load_I1", "checkBox_load_I2"}, true, &interrupt_pens, false},

    {"chartView_rt_temp", "RealtimeView_Temperature", 1, false, "Temp", time_title, "Temp (°C)", Axes::Linear, "°C",
     {"checkBox_temp"}, false, &temperature_pens, false},
    {"chartView_fv_temp", "FullView_Temperature", 1, false, "Temp", time_title, "Temp (°C)", Axes::Linear, "°C",
     {"checkBox_temp"}, true, &temperature_pens, false},
    {"chartView_load_temp", "LoadedFile_Temperature", 1, false, "Temp", time_title, "Temp (°C)", Axes::Linear, "°C",
     {"checkBox_load_temp"}, true, &temperature_pens, false},

    {"chartView_rt_magnet", "RealtimeView_Magnet", 4, false, "M", time_title, "Magnet (gauss)", Axes::Linear, "gauss",
     {"checkBox_MX", "checkBox_MY", "checkBox_MZ", "checkBox_MN"}, false, &magnet_pens, true},
    {"chartView_fv_magnet", "FullView_Magnet", 4, false, "M", time_title, "Magnet (gauss)", Axes::Linear, "gauss",
     {"checkBox_MX", "checkBox_MY", "checkBox_MZ", "checkBox_MN"}, true, &magnet_pens, true},
    {"chartView_load_magnet", "LoadedFile_Magnet", 4, false, "M", time_title, "Magnet (gauss)", Axes::Linear,
     "gauss", {"checkBox_load_MX", "checkBox_load_MY", "checkBox_load_MZ", "checkBox_load_MN"}, true, &magnet_pens,
     true},

    {"chartView_rt_magnet_temp", "RealtimeView_Magnet_Temperature", 1, false, "MT", time_title, "Magnet Temp (°C)",
     Axes::Linear, "°C", {"checkBox_MT"}, false, &magnet_temperature_pens, true},
    {"chartView_fv_magnet_temp", "FullView_Magnet_Temperature", 1, false, "MT", time_title, "Magnet Temp (°C)",
     Axes::Linear, "°C", {"checkBox_MT"}, true, &magnet_temperature_pens, true},
    {"chartView_load_magnet_temp", "LoadedFile_Magnet_Temperature", 1, false, "MT", time_title, "Magnet Temp (°C)",
     Axes::Linear, "°C", {"checkBox_load_MT"}, true, &magnet_temperature_pens, true},

    {"chartView_rt_EADC", "RealtimeView_EADC", 1, false, "EADC", time_title, "External ADC (V)", Axes::Linear, "Volt",
     {"checkBox_EADC"}, false, &adc_pens, false},
    {"chartView_fv_EADC", "FullView_EADC", 1, false, "EADC", time_title, "External ADC (V)", Axes::Linear, "Volt",
     {"checkBox_EADC"}, true, &adc_pens, false},
    {"chartView_load_EADC", "LoadedFile_EADC", 1, false, "EADC", time_title, "External ADC (V)", Axes::Linear,
     "Volt", {"checkBox_load_EADC"}, true, &adc_pens, false},
};

// A widget of the form by name. The table and the form are written together; a name missing
// from the form is a build fault, reported at start rather than as a crash in a chart.
template <class T>
T* form_widget(QObject* window, const QString& name)
{
    T* widget = window->findChild<T*>(name);
    if (!widget)
        qFatal("the form has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return widget;
}

// Empties a board object's sample lists, the interrupt lists too when asked.
void clear_sample_lists(QTXB* board, bool interrupts)
{
    board->time_series.clear();
    for (int i = 0; i < 3; ++i) {
        board->accel_series[i].clear();
        board->angular_accel_series[i].clear();
        board->gyro_series[i].clear();
        board->magnet_series[i].clear();
        if (interrupts)
            board->interrupt_series[i].clear();
    }
    if (interrupts) {
        board->interrupt_time_series.clear();
        board->interrupt_stream_samples = 0;
        board->interrupt_block_states = 0;
    }
    board->temperature_series.clear();
    board->external_adc_series.clear();
    board->magnet_time_series.clear();
    board->magnet_norm_series.clear();
    board->magnet_temperature_series.clear();
}

} // namespace

void MainWindow::setup_charts()
{
    for (const ChartSetup& row : chart_setups) {
        const QString view_name = QLatin1String(row.view);
        auto* view = form_widget<QChartViewWithScrollBar>(this, view_name);
        view->name = QLatin1String(row.name);
        view->x_axis.setTitleText(QString::fromUtf8(row.x_title));
        view->x_log_axis.setTitleText(QString::fromUtf8(row.x_title));
        view->set_y_axis_title(QString::fromUtf8(row.y_title));
        view->horizontal_bar = form_widget<QScrollBar>(this, QStringLiteral("horizontalScrollBar_") + view_name);
        view->vertical_bar = form_widget<QScrollBar>(this, QStringLiteral("verticalScrollBar_") + view_name);
        view->frame = form_widget<QWidget>(this, QStringLiteral("groupBox_") + view_name);
        if (row.axes == Axes::LogY || row.axes == Axes::LogXY)
            view->y_axis_type = axis_log;
        if (row.axes == Axes::LogXY)
            view->x_axis_type = axis_log;
        if (row.cream_background)
            view->chart()->setBackgroundBrush(QBrush(QColor(255, 255, 240)));
        view->series_prefix = QString::fromUtf8(row.prefix);
        view->setup_chart(row.series, row.interrupts);
        for (int i = 0; i < row.series; ++i)
            view->bind_check_box(uint8_t(i), form_widget<QCheckBox>(this, QLatin1String(row.boxes[i])));
        view->connect_series_signals();
        if (row.scroll)
            view->connect_scroll_bars();
        view->installEventFilter(charts_keyboard_filter);
        view->viewport()->installEventFilter(charts_mouse_filter);
        view->unit = QString::fromUtf8(row.unit);
        charts.append(view);
    }

    QPen pen;
    pen.setWidth(2);
    for (qsizetype c = 0; c < charts.size(); ++c) {
        const ChartSetup& row = chart_setups[c];
        if (!row.pens)
            continue;
        for (int i = 0; i < row.series; ++i) {
            pen.setColor(QColor::fromRgb((*row.pens)[i]));
            charts[c]->series[i]->setPen(pen);
        }
    }

    // A value axis's title runs along the plot and is cut to "..." where the plot is shorter: a
    // group whose chart would be raises its minimum height, in the 50-pixel steps of the chart
    // resize keys. Above and below the plot go the legend, the time axis's labels and title, the
    // scroll bar and the margins.
    for (QChartViewWithScrollBar* view : std::as_const(charts)) {
        const QAbstractAxis* axis = view->chart()->axes(Qt::Vertical).value(0);
        if (!axis || !view->frame)
            continue;
        const int around = 4 * QFontMetrics(axis->labelsFont()).height() + 40;
        const int title = QFontMetrics(axis->titleFont()).horizontalAdvance(axis->titleText());
        const int needed = title + 10 + around;
        int height = view->frame->minimumHeight();
        while (height < needed)
            height += 50;
        view->frame->setMinimumHeight(height);
    }
}

void MainWindow::clear_charts(int flags)
{
    // With the sensor's configuration goes the sensor: the live groups' ranges were its data's,
    // and its successor's charts start from none, as a fresh window's do. The loaded file's
    // are the file's.
    const bool new_sensor = flags & ChartClearFlags::SensorConfig;
    const auto reset_group = [new_sensor](const QList<QChartViewWithScrollBar*>& views, bool live = true) {
        for (QChartViewWithScrollBar* view : views) {
            if (new_sensor && live)
                view->forget_full_ranges();
            view->reset_chart();
        }
        for (QChartViewWithScrollBar* view : views)
            view->clear_callouts();
    };
    if (flags & ChartClearFlags::Realtime) {
        // The interrupt lists stay: the tick empties them every 20 ms.
        clear_sample_lists(txb, false);
        reset_group({ui->chartView_rt_accel, ui->chartView_rt_angular_accel, ui->chartView_rt_gyro,
                     ui->chartView_rt_temp, ui->chartView_rt_magnet, ui->chartView_rt_magnet_temp,
                     ui->chartView_rt_EADC});
        last_shown_time = 0;
    }
    if (flags & ChartClearFlags::FullView) {
        // The full-view buffers stay.
        reset_group({ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro,
                     ui->chartView_fv_interrupts, ui->chartView_fv_temp, ui->chartView_fv_EADC,
                     ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp});
    }
    if (flags & ChartClearFlags::DataAnalysis)
        reset_group({ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro});

    if (flags & ChartClearFlags::LoadedFile) {
        clear_sample_lists(file_txb, true);
        reset_group({ui->chartView_load_accel, ui->chartView_load_angular_accel, ui->chartView_load_gyro,
                     ui->chartView_load_interrupts, ui->chartView_load_temp, ui->chartView_load_EADC,
                     ui->chartView_load_magnet, ui->chartView_load_magnet_temp},
                    false);
    }

    if (flags & ChartClearFlags::Magnet) {
        // Samples and points stay; only the series leave the charts.
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet, ui->chartView_fv_magnet, ui->chartView_load_magnet}) {
            for (int i = 0; i < view->series_count && !view->chart()->series().isEmpty(); ++i)
                view->hide_series(uint8_t(i));
        }
        for (QChartViewWithScrollBar* view :
             {ui->chartView_rt_magnet_temp, ui->chartView_fv_magnet_temp, ui->chartView_load_magnet_temp}) {
            if (!view->chart()->series().isEmpty())
                view->hide_series(0);
        }
    }

    if (flags & ChartClearFlags::SensorConfig) {
        delete reg_map_model;
        delete config_model;
        reg_map_model = new TreeModel(QStringList{QString()}, QString(), this);
        config_model = new TreeModel(QStringList{QString()}, QString(), this);
        ui->treeView_reg_map->setModel(reg_map_model);
        ui->treeView_config->setModel(config_model);

        if (txb->sensor && txb->sensor->catalogue)
            txb->sensor->catalogue->clear();
        txb->expect_sensor_report();
        // A report not shown yet is of the sensor that goes.
        sensor_reports.forget();
        txb->settings_refreshed = false;
        txb->register_map_complete = false;
        // The table goes with the sensor: entries are never removed otherwise, so another
        // sensor's registers would be listed beside the new one's, under their old names.
        txb->registry.entries.clear();
        register_map_built = false;
        register_cursor = RegisterCursor();
        if (txb->register_map_locked)
            show_register_map_lock(false);
        qDeleteAll(config_combos);
        config_combos.clear();
        txb->config_tree_ready = false;
        txb->parser.good_frames = 0;
        txb->parser.error_count = 0;
        last_shown_time = 0;
        last_shown_magnet_time = 0;
        pending_samples = 0;
        pending_magnet_samples = 0;

        ui->radioButton_ms2->setChecked(true);
        ui->radioButton_g->setChecked(false);
        txb->accel_in_ms2 = true;

        // Acceleration, angular acceleration and gyroscope of every group but the Allan
        // charts, then interrupts, temperature and external ADC; the magnetometer charts stay.
        for (QChartViewWithScrollBar* view :
             {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel, ui->chartView_load_accel,
              ui->chartView_rt_angular_accel, ui->chartView_fv_angular_accel, ui->chartView_da_angular_accel,
              ui->chartView_load_angular_accel, ui->chartView_rt_gyro, ui->chartView_fv_gyro, ui->chartView_da_gyro,
              ui->chartView_load_gyro, ui->chartView_fv_interrupts, ui->chartView_load_interrupts,
              ui->chartView_rt_temp, ui->chartView_fv_temp, ui->chartView_load_temp, ui->chartView_rt_EADC,
              ui->chartView_fv_EADC, ui->chartView_load_EADC}) {
            view->hide_all_series();
        }
        config_line_edits.clear();
        config_combos.clear();
    }
}
