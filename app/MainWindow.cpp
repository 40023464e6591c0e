#include "MainWindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Trelmo v3.32"));
}

MainWindow::~MainWindow() = default;
