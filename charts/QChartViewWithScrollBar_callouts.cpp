// Callouts of the chart view and its data as CSV text.
#include "QChartViewWithScrollBar.h"

#include <algorithm>
#include <cmath>

void QChartViewWithScrollBar::show_callout(const QPointF& point, bool state, const QString& series_name)
{
    if (!hover_callout)
        hover_callout = new CalloutEntry(new Callout(chart()), 0);
    if (!state) {
        hover_callout->item->hide();
        return;
    }
    hover_callout->x = point.x();
    const QString x_text = QStringLiteral("%1").arg(point.x(), 0, 'f', 5);
    QString text;
    if (!interrupt_chart) {
        const QString y_text = QStringLiteral("%1").arg(point.y(), 0, 'g', -1);
        text = QStringLiteral("%1 %2 \n%3: %4 %5").arg(x_axis.titleText(), x_text, series_name, y_text, unit);
    } else {
        // Line i draws bit 0 on an even level and bit 1 on the odd level above it.
        const bool high = std::lround(point.y()) % 2 != 0;
        text = QStringLiteral("%1 %2 \n%3: %4")
                   .arg(x_axis.titleText(), x_text, series_name,
                        high ? QStringLiteral("High") : QStringLiteral("Low"));
    }
    Callout* item = hover_callout->item;
    item->set_text(text);
    item->set_anchor(point);
    item->update_geometry();
    item->show();
}

void QChartViewWithScrollBar::hold_callout()
{
    if (hover_callout)
        held_callouts.append(hover_callout);
    hover_callout = new CalloutEntry(new Callout(chart()), 0);
}

void QChartViewWithScrollBar::update_callouts()
{
    // Callouts older than the chart's first point have left the data. A chart whose series 0
    // is empty (a sensor without that axis) keeps them all.
    const bool has_first = !stores.empty() && !stores[0].isEmpty();
    const double first = has_first ? stores[0].points().first().x() : 0;
    for (auto entry = held_callouts.begin(); entry != held_callouts.end();) {
        (*entry)->item->update_geometry();
        if (has_first && first > (*entry)->x) {
            delete *entry;
            entry = held_callouts.erase(entry);
        } else {
            (*entry)->item->show();
            ++entry;
        }
    }
    if (hover_callout && has_first && first > hover_callout->x) {
        delete hover_callout;
        hover_callout = nullptr;
    }
}

void QChartViewWithScrollBar::clear_callouts()
{
    qDeleteAll(held_callouts);
    held_callouts.clear();
    delete hover_callout;
    hover_callout = nullptr;
}

QString QChartViewWithScrollBar::chart_data_csv() const
{
    // Every series with points gets a column. A row takes its time from the first listed series
    // that reaches that far; a shorter series leaves its field empty.
    struct Column
    {
        QString name;
        QList<QPointF> points;
    };
    std::vector<Column> listed;
    for (std::size_t i = 0; i < series.size(); ++i) {
        QList<QPointF> points = all_points(uint8_t(i));
        if (!points.isEmpty())
            listed.push_back({series[i]->name(), std::move(points)});
    }
    QString text = QStringLiteral("time,");
    qsizetype rows = 0;
    for (const Column& column : listed) {
        text += column.name + QLatin1Char('(') + unit + QStringLiteral("),");
        rows = std::max(rows, column.points.size());
    }
    text += QLatin1Char('\n');
    for (qsizetype k = 0; k < rows; ++k) {
        const auto reaching = std::find_if(listed.cbegin(), listed.cend(),
                                           [k](const Column& column) { return column.points.size() > k; });
        // Fixed notation: the board's clock ticks in 10 us, which six significant digits lose
        // after 1000 s.
        text += QString::number(reaching->points[k].x(), 'f', 10) + QLatin1Char(',');
        for (const Column& column : listed) {
            if (column.points.size() > k)
                text += QString::number(column.points[k].y(), 'g', 6);
            text += QLatin1Char(',');
        }
        text += QLatin1Char('\n');
    }
    return text;
}
