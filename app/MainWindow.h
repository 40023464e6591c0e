#pragma once

#include <QMainWindow>

class Ui_MainWindow;

// The program's one window. Its widgets come from the form app/MainWindow.ui (written by
// generators/form). The window is declared here once; the slots of the chart, configuration,
// analysis and calibration features live beside those features as <folder>/MainWindow_*.cpp and
// are compiled into trelmo_app, the one target that may include ui_MainWindow.h.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    Ui_MainWindow* ui;
};
