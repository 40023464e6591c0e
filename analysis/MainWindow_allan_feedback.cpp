// What the Allan-variance worker reports while it runs: its progress and its status texts.
#include "MainWindow.h"

#include <QLabel>
#include <QProgressBar>

#include "ui_MainWindow.h"

// Column workers finish in any order; the bar only moves forward.
void MainWindow::on_allan_progress(int value)
{
    if (value > ui->progressBar_av->value())
        ui->progressBar_av->setValue(value);
}

void MainWindow::on_allan_report(const QString& text)
{
    ui->label_av_info->setText(text);
}
