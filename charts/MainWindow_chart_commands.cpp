// Commands on charts as a whole: saving one chart as a picture or as CSV data, clearing the
// callouts, clearing all chart data, and the shortcut help.
#include "MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

#include "DialogSteps.h"
#include "QChartViewWithScrollBar.h"
#include "UserFile.h"
#include "ui_MainWindow.h"

namespace {

// A save that failed says so, naming the file and the reason.
void report_unsaved(QWidget* parent, const QString& caption, const QString& what, const QString& file_name,
                    const QString& error)
{
    DialogSteps::show_box(parent, QMessageBox::Warning, caption,
                          QStringLiteral("The %1 could not be saved to %2: %3")
                              .arg(what, QDir::toNativeSeparators(file_name), error));
}

// A folder, a FIFO or a device at the chosen name is refused before any open: the open of a
// FIFO for writing waits for a reader, for ever when none comes.
bool refused_to_save(QWidget* parent, const QString& caption, const QString& what, const QString& file_name)
{
    const QString fault = UserFile::write_fault(file_name);
    if (fault.isEmpty())
        return false;
    report_unsaved(parent, caption, what, file_name, fault);
    return true;
}

const char* const help_text =
    "Shortcut keys:\n"
    "\n"
    "  Key\n"
    "    Scroll:\t\t\t\t\tArrow keys\n"
    "    Scroll:\t\t\t\t\tShift + Arrow keys\n"
    "    Zoom:\t\t\t\t\t\"+\" or \"-\"\n"
    "    Reset chart:\t\t\t\tCTRL + \"R\"\n"
    "    Save chart as a picture:\t\t\tCTRL + \"S\"\n"
    "    Save chart in Excel file:\t\t\tCTRL + \"C\"\n"
    "    Change mouse mode:\t\t\tCTRL + \"M\"\n"
    "    Enable/Disable FullView sync mode:\tCTRL + \"Y\"\n"
    "    Enlarge/Shrink:\t\t\t\t\"*\" or \"/\"\n"
    "\n"
    "  Mouse\n"
    "    Verticaly Scrolling:\tMouse wheel\n"
    "    Horizontaly Scrolling:\tMouse wheel with Ctrl key\n"
    "    Fast Scroll:\t\tMouse wheel with Shift key\n"
    "    Zoom:\t\t\tMouse wheel with ALT key\n"
    "    Reset:\t\t\tDouble click\n"
    "    Hold Callouts:\t\tDouble click on graph lines\n";

} // namespace

void MainWindow::chart_action_save_image(QChartViewWithScrollBar* chart, QEvent*)
{
    // The view as it stands: plot, axes, legend and callouts.
    const QPixmap picture = chart->grab();
    const QString caption = QStringLiteral("Save chart as an image");
    const QString file_name = DialogSteps::ask_save_name(this, caption, chart->name + QStringLiteral("_Chart.png"),
                                                        QStringLiteral(".png"), QStringLiteral("Images (*.png)"));
    if (file_name.isEmpty() || refused_to_save(this, caption, QStringLiteral("chart picture"), file_name))
        return;

    QImageWriter writer(file_name, "PNG");
    if (!writer.write(picture.toImage())) {
        report_unsaved(this, caption, QStringLiteral("chart picture"), file_name, writer.errorString());
        return;
    }
    ui->statusbar->showMessage(QStringLiteral("Chart picture saved."), 1000);
}

void MainWindow::chart_action_save_csv(QChartViewWithScrollBar* chart, QEvent*)
{
    const QByteArray data = chart->chart_data_csv().toUtf8();
    const QString caption = QStringLiteral("Save chart data as a CSV file");
    const QString file_name = DialogSteps::ask_save_name(this, caption, chart->name + QStringLiteral("_Data.csv"),
                                                        QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"));
    if (file_name.isEmpty() || refused_to_save(this, caption, QStringLiteral("chart data"), file_name))
        return;

    // Line ends stay as the text has them.
    QFile file(file_name);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size()
                         && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written) {
        report_unsaved(this, caption, QStringLiteral("chart data"), file_name, error);
        return;
    }
    ui->statusbar->showMessage(QStringLiteral("Chart data saved."), 1000);
}

void MainWindow::on_pushButton_clear_callouts_clicked()
{
    // The real-time ADC and magnet-temperature charts, the spectra and the Allan charts keep theirs.
    for (QChartViewWithScrollBar* view :
         {ui->chartView_rt_accel, ui->chartView_rt_angular_accel, ui->chartView_rt_gyro, ui->chartView_rt_temp,
          ui->chartView_rt_magnet, ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro,
          ui->chartView_fv_interrupts, ui->chartView_fv_temp, ui->chartView_fv_EADC, ui->chartView_fv_magnet,
          ui->chartView_fv_magnet_temp, ui->chartView_load_accel, ui->chartView_load_angular_accel,
          ui->chartView_load_gyro, ui->chartView_load_interrupts, ui->chartView_load_temp, ui->chartView_load_EADC,
          ui->chartView_load_magnet, ui->chartView_load_magnet_temp})
        view->clear_callouts();
}

void MainWindow::on_pushButton_clear_clicked()
{
    QMessageBox box;
    box.setText(QStringLiteral("This will clear all charts."));
    box.setInformativeText(QStringLiteral("Do you want to clear all charts?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    if (DialogSteps::run(box) != box.button(QMessageBox::Yes))
        return;
    // The magnetometer's series and the sensor's configuration stay.
    clear_charts(ChartClearFlags::Realtime | ChartClearFlags::FullView | ChartClearFlags::DataAnalysis
                 | ChartClearFlags::LoadedFile);
}

void MainWindow::on_pushButton_charts_help_clicked()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Help"), QString::fromUtf8(help_text), QMessageBox::Ok,
                    this);
    // Its lines are columns set by tabs: a box narrower than the longest line wraps them into
    // a jumble, and a proportional font lets the columns drift apart.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        label->setWordWrap(false);
        label->setMinimumWidth(label->sizeHint().width());
    }
    DialogSteps::run(box);
}
