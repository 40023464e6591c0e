#include "QChartViewWithScrollBar.h"

QChartViewWithScrollBar::QChartViewWithScrollBar(QWidget* parent)
    : QChartView(parent)
{
}

QChartViewWithScrollBar::~QChartViewWithScrollBar() = default;
