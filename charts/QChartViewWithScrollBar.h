#pragma once

#include <QChartView>

// The chart widget of every chart group of the main window: a chart view that its group's
// scroll bars move.
class QChartViewWithScrollBar : public QChartView
{
    Q_OBJECT

public:
    explicit QChartViewWithScrollBar(QWidget* parent = nullptr);
    ~QChartViewWithScrollBar() override;

signals:
    // The user moved one of the view's scroll bars; positions and page steps of both bars.
    void chart_scrolled(QChartViewWithScrollBar* chart, int Hslider_pos, int Hpage_step, int Vslider_pos,
                        int Vpage_step);
};
