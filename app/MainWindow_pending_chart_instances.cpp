// Stand-ins for the chart instances: each does nothing until that feature is built, which replaces
// this file with its own sources.
#include "MainWindow.h"

void MainWindow::setup_charts() {}
void MainWindow::clear_charts(int) {}
