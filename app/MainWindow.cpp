#include "MainWindow.h"

#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    if (!cube::platform_supports_gl_widgets()) {
        // The window could not be drawn at all with the 3-D view in it; its page stays empty.
        // Removed before the window is first shown, which is what keeps it drawable.
        delete ui->openGLWidget_3d;
        ui->openGLWidget_3d = nullptr;
    }
}

MainWindow::~MainWindow()
{
    delete ui;
}
