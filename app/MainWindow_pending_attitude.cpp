// Stand-ins for the 3-D view: each does nothing until that feature is built, which replaces this
// file with its own sources.
#include "MainWindow.h"

void MainWindow::on_pushButton_reset_to_zero_clicked() {}
void MainWindow::update_3d_view() {}
