// The Allan-variance tab: a recorded CSV file goes to the live board object's worker, and its
// results become deviation curves and one line of noise figures.
#include "MainWindow.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineSeries>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

#include "DialogSteps.h"
#include "Dialogs.h"
#include "QAllanVariance.h"
#include "QChartViewWithScrollBar.h"
#include "ui_MainWindow.h"

namespace {

// One chart of the tab: the texts of its two summary parts. Its lines show the columns of the
// analysis in their order, three per chart.
struct AllanGroup
{
    const char* walk_open;
    const char* walk_close;
    const char* bias_open;
    const char* bias_close;
    // Scales the bias figure to the unit in bias_close: 0.0098 m/s2 times 1000 / 9.8 gives 1 mg,
    // and 3600 turns a rate per second into one per hour.
    double bias_factor;
};

// The order is shared with the data columns, three to a group, and with the view and check box
// arrays in AllanVarianceResultsReady; reordering one alone would put figures under the wrong
// label.
const AllanGroup allan_groups[] = {
    {"VRW = [", "] (m/s/rtHr)", "Accl BI = [", "] (mg)", 1000 / 9.8},
    {"ARRW = [", "] (rad/s/rtHr)", "Angular Accl BI = [", "] (rad/s2)", 1},
    {"ARW = [", "] (deg/rtHr)", "Gyro BI = [", "] (deg/Hr)", 3600},
};

// The result of line i of chart g, or null when the table has none.
const QHadamard* line_result(const QHash<QString, QHadamard>& results, int g, int i)
{
    const auto found = results.constFind(QAllanVariance::data_columns().at(3 * g + i));
    return found == results.cend() ? nullptr : &found.value();
}

// The random walk in units per root hour.
constexpr double walk_factor = 60;

// The figures of the held columns of a group, separated by ", ": a column the file lacks
// leaves no empty entry.
QString group_text(int g, const QHash<QString, QHadamard>& results, bool walk)
{
    const AllanGroup& group = allan_groups[g];
    QStringList values;
    for (int i = 0; i < 3; ++i) {
        const QHadamard* found = line_result(results, g, i);
        if (!found)
            continue;
        // An hour is 3600 s and its root is 60, so a walk of 0.01 per root second shows as 0.6 per
        // root hour.
        const double value = walk ? found->random_walk * walk_factor : found->bias_instability * group.bias_factor;
        values << QString::number(value, 'g', 6);
    }
    return QLatin1String(walk ? group.walk_open : group.bias_open) + values.join(QLatin1String(", ")) +
           QLatin1String(walk ? group.walk_close : group.bias_close);
}

bool group_present(int g, const QHash<QString, QHadamard>& results)
{
    return line_result(results, g, 0) || line_result(results, g, 1) || line_result(results, g, 2);
}

} // namespace

void MainWindow::on_pushButton_av_load_clicked()
{
    const QString name =
        Dialogs::current().open_file_name(this, QStringLiteral("Load CSV file"), DialogSteps::start_folder(),
                                          QStringLiteral("CSV file (*.csv)"));
    // A cancelled dialog gives an empty name, which ends here before the file check is asked.
    if (name.isEmpty() || DialogSteps::refused_to_read(this, QStringLiteral("Load CSV file"), name))
        return;
    start_allan_load(name, QStringLiteral("Loading .csv file..."), QStringLiteral("Loading..."));
}

bool MainWindow::start_allan_load(const QString& file_name, const QString& info_text, const QString& button_text)
{
    // Tested before the tab is touched, so a refused request leaves the running load's texts and
    // curves as they are.
    if (txb->allan_variance.busy())
        return false;
    ui->label_av_info->setText(info_text);
    ui->pushButton_av_load->setEnabled(false);
    ui->progressBar_av->show();
    ui->progressBar_av->setValue(0);
    ui->pushButton_av_load->setText(button_text);

    delete busy_movie;
    busy_movie = new QMovie(QStringLiteral(":/files/buffering.gif"), QByteArray(), this);
    connect(busy_movie, &QMovie::frameChanged, this, &MainWindow::on_busy_movie_frame);
    busy_movie->start();

    // The results handler appends to the points a series already holds and shows only the lines
    // the new file has, so the previous file's curves must be gone before the load begins.
    for (QChartViewWithScrollBar* view : {ui->chartView_av_accel, ui->chartView_av_angular_accel, ui->chartView_av_gyro}) {
        view->reset_chart();
        view->hide_all_series();
    }
    txb->allan_variance.load(file_name);
    return true;
}

// Ends what start_allan_load began: writes the summary, fills and shows the curves, then gives the
// button, progress bar and movie back their idle state. An empty table takes the same path, so the
// button is enabled again after a load without results.
void MainWindow::AllanVarianceResultsReady(QHash<QString, QHadamard>& _av_hash)
{
    QStringList walks;
    QStringList biases;
    for (int g = 0; g < 3; ++g) {
        if (!group_present(g, _av_hash))
            continue;
        // Both lists gain an entry for the same group, so all walks come first and the biases
        // follow in the same order.
        walks << group_text(g, _av_hash, true);
        biases << group_text(g, _av_hash, false);
    }
    // Without a column to show, the summary would be " - " alone: say so instead. An empty
    // table is followed by the worker's report of why.
    if (!walks.isEmpty())
        ui->label_av_info->setText(walks.join(QLatin1String(" - ")) + QLatin1String(" - ") +
                                   biases.join(QLatin1String(" - ")));
    else if (!_av_hash.isEmpty())
        ui->label_av_info->setText(QAllanVariance::no_data_column_text());

    QChartViewWithScrollBar* const views[] = {ui->chartView_av_accel, ui->chartView_av_angular_accel,
                                              ui->chartView_av_gyro};
    const std::initializer_list<QCheckBox*> live_boxes[] = {
        {ui->checkBox_AX, ui->checkBox_AY, ui->checkBox_AZ},
        {ui->checkBox_AAX, ui->checkBox_AAY, ui->checkBox_AAZ},
        {ui->checkBox_GX, ui->checkBox_GY, ui->checkBox_GZ},
    };
    for (int g = 0; g < 3; ++g) {
        QChartViewWithScrollBar* view = views[g];
        // Bit i is set when line i has a result: columns 0 and 2 alone give 1 + 4 = 5.
        unsigned held = 0;
        for (int i = 0; i < 3; ++i) {
            const QHadamard* found = line_result(_av_hash, g, i);
            if (!found)
                continue;
            held |= 1u << i;
            QList<QPointF> points = view->all_points(uint8_t(i));
            // The shorter list sets the count, so 10 taus with 9 sigmas give 9 points and neither
            // index runs past its end.
            const qsizetype count = std::min(found->tau.size(), found->sigma.size());
            points.reserve(points.size() + count);
            for (qsizetype j = 0; j < count; ++j)
                points.append(QPointF(found->tau[j], found->sigma[j]));
            view->set_points(uint8_t(i), points);
        }
        // One checked box is enough to show every held line of the chart, not just its own. With
        // none checked the points are stored but the lines stay hidden.
        const bool wanted = std::any_of(live_boxes[g].begin(), live_boxes[g].end(),
                                        [](const QCheckBox* box) { return box->isChecked(); });
        if (!wanted)
            continue;
        view->setEnabled(true);
        for (int i = 0; i < 3; ++i) {
            if (held & (1u << i))
                view->show_series(uint8_t(i));
        }
    }
    // Fitted only after all points are in place, and for charts left hidden as well.
    for (QChartViewWithScrollBar* view : views)
        view->fit_x_to_data();
    rescale_allan_charts(8);

    ui->pushButton_av_load->setEnabled(true);
    ui->progressBar_av->hide();
    if (busy_movie) {
        busy_movie->stop();
        delete busy_movie;
        // Cleared because start_allan_load deletes this pointer unconditionally; a stale value
        // would be deleted twice.
        busy_movie = nullptr;
    }
    ui->pushButton_av_load->setIcon(QIcon(QStringLiteral(":/files/open_file.png")));
    ui->pushButton_av_load->setText(QStringLiteral("Load CSV to analysis"));
}

// Values 0 to 2 pick one chart in the order of the views and 8 means all three; any other value
// does nothing.
void MainWindow::rescale_allan_charts(unsigned chart)
{
    QChartViewWithScrollBar* const views[] = {ui->chartView_av_accel, ui->chartView_av_angular_accel,
                                              ui->chartView_av_gyro};
    if (chart < 3) {
        views[chart]->rescale(range_mode);
    } else if (chart == 8) {
        for (QChartViewWithScrollBar* view : views)
            view->rescale(range_mode);
    }
}
