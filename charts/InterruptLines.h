#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

class QChartViewWithScrollBar;
class QCheckBox;
class QSensors;

// The sensor's interrupt lines as every view shows them: the name, colour and place of each
// line on an interrupt chart, and the text of its check box, so that a line looks the same on
// the live full view and in a loaded record file.
class InterruptLines
{
public:
    // Line i's colour, whichever lines the sensor has.
    static constexpr std::array<QRgb, 3> colours{qRgb(200, 50, 100), qRgb(50, 100, 200), qRgb(50, 200, 100)};

    // The lines an interrupt chart shows: bits 0 to 2 of the sensor's interrupt mask.
    static uint8_t mask(const QSensors& sensor);
    static int count(uint8_t mask);
    // The sensor's own name of line `line`; empty where it names none.
    static QString name(const QSensors& sensor, int line);
    // The lower of the two levels line `line` steps between: the sensor's first line on the top
    // pair, each next one a pair lower, the last on 0 and 1.
    static double base(uint8_t mask, int line);
    // Names the chart's lines and the check boxes after the sensor, shows the boxes of the lines
    // it has and hides the others, and gives the chart the levels of its lines.
    static void set_up(QChartViewWithScrollBar& chart, QCheckBox* const (&boxes)[3], const QSensors& sensor);
};
