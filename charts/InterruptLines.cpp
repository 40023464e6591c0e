/*
 * Turns the low three bits of a sensor's interrupt mask into stacked pairs of chart levels; base()
 * and set_up() both build on count(), so each line's place fits the axis range.
 */
#include "InterruptLines.h"

#include <QCheckBox>
#include <QLineSeries>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"

uint8_t InterruptLines::mask(const QSensors& sensor)
{
    return sensor.interrupt_mask & 0x07u;
}

int InterruptLines::count(uint8_t mask)
{
    int lines = 0;
    for (int line = 0; line < 3; ++line)
        lines += (mask >> line) & 1;
    return lines;
}

QString InterruptLines::name(const QSensors& sensor, int line)
{
    return sensor.interrupt_names.value(line);
}

double InterruptLines::base(uint8_t mask, int line)
{
    // The lines after this one lie below it.
    const int below = count(uint8_t(mask & 0x07u & ~((2u << line) - 1)));
    return 2.0 * below;
}

void InterruptLines::set_up(QChartViewWithScrollBar& chart, QCheckBox* const (&boxes)[3], const QSensors& sensor)
{
    const uint8_t lines = mask(sensor);
    for (int line = 0; line < 3; ++line) {
        const bool present = lines & (1u << line);
        boxes[line]->setVisible(present);
        // An absent line's series and box keep their earlier text.
        if (!present)
            continue;
        const QString text = name(sensor, line);
        chart.series[std::size_t(line)]->setName(text);
        boxes[line]->setText(text);
    }
    // Two lines give 4: their levels run from 0 to 3, leaving one unit free at either end.
    const int levels = 2 * count(lines);
    chart.set_y_range(-1, levels);
    chart.full_y_min = -1;
    chart.full_y_max = levels;
    chart.set_interrupt_axis(uint8_t(levels));
}
