// The current measurement tab: switches the board's measurement of the sensor's current on and
// off, chooses automatic or manual range and precise measurement, and shows what the board
// reports.
#include "MainWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include "BoardToolTexts.h"
#include "ui_MainWindow.h"

namespace {

// Mode byte of the measuring mode the range buttons choose: 2 automatic, 3 manual mA, 4 manual
// uA (3 more for the precise variant); 0 with neither the automatic nor a manual range chosen.
uint8_t measuring_mode(const Ui_MainWindow* ui)
{
    // The automatic button is asked first, because a mA or uA button may still be checked from an
    // earlier manual choice and must not count then.
    if (ui->radioButton_auto_current->isChecked())
        return 2;
    if (!ui->radioButton_manual_current->isChecked())
        return 0;
    if (ui->radioButton_ma_current->isChecked())
        return 3;
    return ui->radioButton_ua_current->isChecked() ? 4 : 0;
}

}  // namespace

void MainWindow::refresh_current_measurement_state()
{
    ui->label_current_info->setText(QStringLiteral("Request to get current measurement state..."));
    // Mode 0 selects no measuring mode; it only asks for the state. In
    // current_measurement_status() the same number marks a reading instead.
    txb->set_current_measurement(0);
}

void MainWindow::on_radioButton_auto_current_clicked()
{
    ui->radioButton_auto_current->setChecked(true);
    ui->groupBox_current_resistor->setEnabled(false);
    ui->label_current_info->setText(QStringLiteral("Request to automatic current measurement..."));
    // The precise variant of a mode is 3 higher, so automatic goes out as 2 or 5.
    txb->set_current_measurement(ui->checkBox_precise_measure->isChecked() ? 5 : 2);
}

void MainWindow::on_radioButton_manual_current_clicked()
{
    ui->groupBox_current_resistor->setEnabled(true);
    ui->radioButton_manual_current->setChecked(true);
    // Manual alone is no complete mode: the request is left to the handler of the range already
    // checked. With neither range checked nothing is sent until the user picks one.
    if (ui->radioButton_ma_current->isChecked())
        on_radioButton_ma_current_clicked();
    else if (ui->radioButton_ua_current->isChecked())
        on_radioButton_ua_current_clicked();
}

void MainWindow::on_radioButton_ma_current_clicked()
{
    ui->label_current_info->setText(QStringLiteral("Request to mA range measurement..."));
    txb->set_current_measurement(ui->checkBox_precise_measure->isChecked() ? 6 : 3);
}

void MainWindow::on_radioButton_ua_current_clicked()
{
    ui->statusbar->showMessage(
        QStringLiteral("Warning: uA range measurement will cause some problems for sensors with mA range current usage"),
        3000);
    ui->label_current_info->setText(QStringLiteral("Request to uA range measurement..."));
    txb->set_current_measurement(ui->checkBox_precise_measure->isChecked() ? 7 : 4);
}

void MainWindow::on_checkBox_precise_measure_clicked(bool checked)
{
    // Automatic or manual must be chosen before there is a mode to send. With manual mA the base
    // is 3, so checking the box sends 6 and unchecking it sends 3 again.
    const uint8_t mode = measuring_mode(ui);
    if (mode != 0) {
        ui->label_current_info->setText(QStringLiteral("Request to precise measurement..."));
        txb->set_current_measurement(uint8_t(checked ? mode + 3 : mode));
    }
    // No register traffic may disturb a precise measurement.
    ui->tabWidget_conf_reg->setEnabled(!checked);
}

void MainWindow::on_checkBox_en_current_clicked(bool checked)
{
    if (checked) {
        // The resistor group is left out here because the range handlers called below set it:
        // automatic disables it, manual enables it.
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->label_current_info, ui->label_current,
                                                              ui->radioButton_auto_current,
                                                              ui->radioButton_manual_current})
            widget->setEnabled(true);
        // Measuring resumes in the range chosen before, and the handler also adds the precise
        // variant, as a disabled check box still keeps its checked state.
        if (ui->radioButton_auto_current->isChecked())
            on_radioButton_auto_current_clicked();
        else if (ui->radioButton_manual_current->isChecked())
            on_radioButton_manual_current_clicked();
        ui->checkBox_precise_measure->setEnabled(true);
        // Stands until the first reading with a text replaces it.
        ui->label_current->setText(QStringLiteral("Requested..."));
        return;
    }
    txb->set_current_measurement(1);
    ui->label_current_info->setText(QStringLiteral("Request to stop current measurement..."));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->label_current_info, ui->label_current, ui->radioButton_auto_current, ui->radioButton_manual_current,
             ui->groupBox_current_resistor, ui->checkBox_precise_measure})
        widget->setEnabled(false);
    ui->label_current->setText(QStringLiteral("Disabled"));
    // Leaving precise measurement only frees the configuration views again: sending its
    // measuring mode would restart the measurement that mode 1 has just stopped, and the board's
    // answer would check the enable box again.
    if (ui->checkBox_precise_measure->isChecked()) {
        // setChecked() emits no clicked signal, so on_checkBox_precise_measure_clicked() does not
        // run here and the views have to be enabled directly.
        ui->tabWidget_conf_reg->setEnabled(true);
        ui->checkBox_precise_measure->setChecked(false);
    }
}

// State 0 carries a reading in `current`; states 1 to 7 report the mode and ignore that value. The
// buttons are set with setChecked(), which emits no clicked signal, so showing the board's state
// does not send a request back to it.
void MainWindow::current_measurement_status(CurrentState current_state, uint32_t current)
{
    const int state = int(current_state);
    // Past this check the default branch below can only mean 4 or 7, the two uA modes.
    if (state < 0 || state > 7)
        return;
    switch (state) {
    case 0: {
        // A reading still on its way when measuring was switched off would otherwise overwrite
        // "Disabled".
        if (!ui->checkBox_en_current->isChecked())
            return;
        // The unit follows the buttons as they stand now, not the reading itself; uA is used when
        // neither automatic nor mA is checked.
        BoardToolTexts::CurrentRange range = BoardToolTexts::CurrentRange::MicroAmp;
        if (ui->radioButton_auto_current->isChecked())
            range = BoardToolTexts::CurrentRange::Automatic;
        else if (ui->radioButton_ma_current->isChecked())
            range = BoardToolTexts::CurrentRange::MilliAmp;
        const QString text = BoardToolTexts::current(current, range);
        // An automatic value above 999999999 nA gives a null text, and the label then keeps the
        // previous reading.
        if (!text.isNull())
            ui->label_current->setText(text);
        return;
    }
    case 1:
        ui->label_current_info->setText(QStringLiteral("Current Measurement Disabled."));
        // This only unchecks the box; the handler that would send mode 1 again is tied to a click.
        ui->checkBox_en_current->setChecked(false);
        return;
    case 2:
    case 5:
        ui->label_current_info->setText(QStringLiteral("Automatic Current Measurement."));
        ui->radioButton_auto_current->setChecked(true);
        break;
    case 3:
    case 6:
        ui->label_current_info->setText(QStringLiteral("Manual mA Current Measurement."));
        ui->radioButton_manual_current->setChecked(true);
        ui->radioButton_ma_current->setChecked(true);
        break;
    default:
        ui->label_current_info->setText(QStringLiteral("Manual uA Current Measurement."));
        ui->radioButton_manual_current->setChecked(true);
        ui->radioButton_ua_current->setChecked(true);
        break;
    }
    // Reached by states 2 to 7 only, since 0 and 1 return above: a board that reports a measuring
    // mode is measuring, even if the box was unchecked.
    ui->checkBox_en_current->setChecked(true);
}
