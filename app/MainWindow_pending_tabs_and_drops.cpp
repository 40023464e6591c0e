// Stand-ins for tab switching and dropped files: each does nothing until that feature is built,
// which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::on_tabWidget_tools_currentChanged(int) {}
void MainWindow::on_tabWidget_charts_currentChanged(int) {}
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}
void MainWindow::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}
void MainWindow::on_busy_movie_frame() {}
