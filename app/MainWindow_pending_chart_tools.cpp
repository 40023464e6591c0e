// Stand-ins for the chart tools and chart commands: each does nothing until that feature is built,
// which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::chart_scrolled(QChartViewWithScrollBar*, int, int, int, int) {}
void MainWindow::on_pushButton_mouse_mode_clicked() {}
void MainWindow::handle_chart_mouse_event(QObject*, QEvent*) {}
void MainWindow::handle_chart_keyboard_event(QObject*, QEvent*) {}
void MainWindow::on_pushButton_clear_clicked() {}
void MainWindow::on_pushButton_clear_callouts_clicked() {}
void MainWindow::on_pushButton_charts_help_clicked() {}
