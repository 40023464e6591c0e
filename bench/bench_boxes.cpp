// How long the window takes to open a box and the message log's box whose text holds one long
// word (65,000, 262,000 and 1,000,000 characters), and to show such a word in a label of the SD
// card tab: from the call or the click to the box or the label painted on the screen. Each
// figure is the slowest of three tries. Aim: 100 ms for each, whatever the word's length.
//
// Usage: bench_boxes (offscreen or on a display).

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "DialogSteps.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "MessageLabel.h"
#include "WindowTabs.h"

namespace {

// Shows every box until it is painted, then closes it; the time from the start of the call that
// brought it up is kept.
class PaintedBoxes : public Dialogs
{
public:
    PaintedBoxes() { Dialogs::install(this); }
    ~PaintedBoxes() override { Dialogs::install(nullptr); }
    QAbstractButton* run(QMessageBox& box) override
    {
        box.show();
        QApplication::processEvents();
        box.repaint();
        shown_ms = double(clock.nsecsElapsed()) * 1e-6;
        box.hide();
        // "hold messages.", so that the log stays for the next try.
        return box.escapeButton() ? box.escapeButton() : box.buttons().value(0);
    }
    QElapsedTimer clock;
    double shown_ms = 0;
};

double slowest_of_three(const std::function<double()>& one)
{
    double slowest = 0;
    for (int i = 0; i < 3; ++i)
        slowest = std::max(slowest, one());
    return slowest;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PaintedBoxes boxes;
    MainWindow window;
    window.show();
    QApplication::processEvents();
    auto* message_button = window.findChild<QPushButton*>(QStringLiteral("pushButton_message"));
    auto* label = window.findChild<MessageLabel*>(QStringLiteral("label_sd_info"));
    window.findChild<QTabWidget*>(QStringLiteral("tabWidget_tools"))->setCurrentIndex(tools_tab_sd);

    std::printf("%-10s %12s %12s %12s\n", "word", "box ms", "log ms", "label ms");
    for (const int length : {65000, 262000, 1000000}) {
        const QString word(length, QLatin1Char('w'));
        const double box_ms = slowest_of_three([&] {
            boxes.clock.start();
            DialogSteps::show_box(&window, QMessageBox::Warning, QStringLiteral("bench"), word);
            return boxes.shown_ms;
        });
        window.log_message(false, word);
        const double log_ms = slowest_of_three([&] {
            boxes.clock.start();
            message_button->click();
            return boxes.shown_ms;
        });
        const double label_ms = slowest_of_three([&] {
            label->clear();
            QApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            label->setText(word);
            // The tab's layout asks the label's size; then it is painted.
            label->parentWidget()->adjustSize();
            label->repaint();
            return double(clock.nsecsElapsed()) * 1e-6;
        });
        std::printf("%-10d %12.1f %12.1f %12.1f\n", length, box_ms, log_ms, label_ms);
    }
    return 0;
}
