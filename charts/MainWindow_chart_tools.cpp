// The interactive side of every chart: mouse (zoom band, drag scroll, context menu), keys and
// wheel, the zoom, resize and scroll actions, the mouse mode, and how one action reaches a
// synchronised group of charts.
#include "MainWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "QChartViewWithScrollBar.h"
#include "ZoomWindow.h"
#include "ui_MainWindow.h"

namespace {

// Whole pixels, halves rounded away from zero.
QPoint rounded(const QPointF& point)
{
    // A drag can leave the viewport, so negative coordinates occur here: 10.5 becomes 11 and -10.5
    // becomes -11.
    return QPoint(int(std::lround(point.x())), int(std::lround(point.y())));
}

// All four comparisons are strict, so a point on the border counts as outside and a plot with no
// width or height contains nothing. With the plot's left at 40 and a width of 200, x from 41 to
// 239 passes.
bool inside(const QRectF& plot, const QPoint& point)
{
    return point.x() > plot.left() && point.x() < plot.left() + plot.width() && point.y() > plot.top()
           && point.y() < plot.top() + plot.height();
}

bool is_zoom_key(int key)
{
    return key == Qt::Key_Plus || key == Qt::Key_Minus;
}

// These are the two keys chart_action_resize tells apart. A key added here alone would reach that
// action and do nothing.
bool is_resize_key(int key)
{
    return key == Qt::Key_Asterisk || key == Qt::Key_Slash;
}

bool is_arrow_key(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

// Returns the charts that must act together with the given one, itself included, or an empty list
// when it acts alone. A view named in neither list, such as a chartView_rt_ one, is alone whatever
// the two flags say. Callers have to handle the empty list themselves, because the chart is not in
// it.
QList<QChartViewWithScrollBar*> MainWindow::synchronised_group(const QChartViewWithScrollBar* chart) const
{
    const QList<QChartViewWithScrollBar*> full_view{
        ui->chartView_fv_accel,      ui->chartView_fv_angular_accel, ui->chartView_fv_gyro,
        ui->chartView_fv_interrupts, ui->chartView_fv_temp,          ui->chartView_fv_EADC,
        ui->chartView_fv_magnet,     ui->chartView_fv_magnet_temp,   ui->chartView_da_accel,
        ui->chartView_da_angular_accel, ui->chartView_da_gyro};
    if (fv_da_synchronised && full_view.contains(chart))
        return full_view;
    const QList<QChartViewWithScrollBar*> loaded{
        ui->chartView_load_accel, ui->chartView_load_angular_accel, ui->chartView_load_gyro,
        ui->chartView_load_interrupts, ui->chartView_load_temp, ui->chartView_load_EADC,
        ui->chartView_load_magnet, ui->chartView_load_magnet_temp};
    if (load_charts_synced && loaded.contains(chart))
        return loaded;
    return {};
}

// Runs one action on the chart, or on the visible members of its group. Each member gets the same
// event and the same shared fields (zoom fractions, drag_last_pos), so an action must not alter
// what the next member is going to read. The event may be null, but only for actions that do not
// look at it.
void MainWindow::apply_chart_action(ChartAction action, QChartViewWithScrollBar* chart, QEvent* event)
{
    ui->centralwidget->setCursor(Qt::WaitCursor);
    const QList<QChartViewWithScrollBar*> group = synchronised_group(chart);
    if (group.isEmpty()) {
        (this->*action)(chart, event);
    } else {
        // Views on a page not shown, or without a checked channel, stay as they are.
        for (QChartViewWithScrollBar* view : group) {
            // isVisible is also false while a parent is hidden, which is how views on another page
            // are passed over although their own frame was never hidden.
            if (view->frame->isVisible())
                (this->*action)(view, event);
        }
    }
    ui->centralwidget->setCursor(Qt::ArrowCursor);
}

// The event is ignored, which is what allows the context menu to pass null here.
void MainWindow::chart_action_reset(QChartViewWithScrollBar* chart, QEvent*)
{
    chart->reset_x_range();
    chart->reset_y_range();
}

void MainWindow::chart_action_update_callouts(QChartViewWithScrollBar* chart, QEvent*)
{
    chart->update_callouts();
}

// The event's type decides both direction and target. A mouse release or an Alt wheel turn zooms
// in to the fractions that set_zoom_window stored beforehand; a plus key takes the middle half.
// The target is given in fractions, so one call serves every chart of a group whatever its units.
// An event that means neither in nor out leaves the chart untouched.
void MainWindow::chart_action_zoom(QChartViewWithScrollBar* chart, QEvent* event)
{
    bool zoom_in = false;
    bool zoom_out = false;
    bool to_window = false;  // the zoom fractions, else the middle half
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        zoom_in = to_window = true;
        break;
    case QEvent::Wheel:
        if (QGuiApplication::keyboardModifiers() == Qt::AltModifier) {
            // Where a turn made with Alt held stays vertical, the vertical delta gives the way.
            const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
            // A delta of (0, 120) gives 120 and zooms in, (-120, 0) gives -120 and zooms out, and
            // (0, 0) does neither.
            const int direction = delta.x() != 0 ? delta.x() : delta.y();
            // The stored window applies to zooming in only; zooming out has no target and goes
            // through the chart's own zoomOut.
            zoom_in = to_window = direction > 0;
            zoom_out = direction < 0;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        zoom_in = key == Qt::Key_Plus;
        zoom_out = key == Qt::Key_Minus;
        break;
    }
    default:
        break;
    }

    if (event->type() == QEvent::Wheel)
        wheel_used = wheel_used || zoom_in || zoom_out;
    if (zoom_in) {
        // On the fallback, 0.25 to 0.75 on both axes keeps the centre in place and halves the
        // span: a visible 0 to 100 becomes 25 to 75.
        const bool zoomed = to_window ? chart->zoom_to(zoom_left, zoom_top, zoom_right, zoom_bottom)
                                      : chart->zoom_to(0.25, 0.25, 0.75, 0.75);
        if (!zoomed)
            ui->statusbar->showMessage(QStringLiteral("End of Zoom In"), 1000);
    } else if (zoom_out) {
        // zoomOut widens both axes at once, even if only one was zoomed in, so the other can end
        // up beyond its full range. That is why both axes are checked below, whichever was zoomed.
        if (chart->x_zoomed_in() || chart->y_zoomed_in())
            chart->chart()->zoomOut();
        // Clamping comes first, so a range that only stuck out on one side can keep its zoom. Only
        // one that is still not within the full range afterwards is reset.
        chart->clamp_x_range();
        if (!chart->x_range_within_full()) {
            chart->reset_x_range();
            ui->statusbar->showMessage(QStringLiteral("End of Zoom Out in Horizontal range"), 1000);
        }
        chart->clamp_y_range();
        if (!chart->y_range_within_full()) {
            // When both axes reach their limit in the same step, this message replaces the
            // horizontal one in the status bar.
            chart->reset_y_range();
            ui->statusbar->showMessage(QStringLiteral("End of Zoom Out in Vertical range"), 1000);
        }
    } else {
        return;
    }
    chart->chart()->update();
}

// Changes the minimum height of the frame around the chart rather than the chart's own size, and
// leaves it to the layout to give the space.
void MainWindow::chart_action_resize(QChartViewWithScrollBar* chart, QEvent* event)
{
    // The cast to QKeyEvent below is valid only for a key event, so this test has to stay ahead of
    // it.
    if (event->type() != QEvent::KeyPress)
        return;
    QWidget* frame = chart->frame;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Asterisk) {
        frame->setMinimumHeight(frame->minimumHeight() + 50);
    } else if (key == Qt::Key_Slash) {
        // The limit is tested before the step, so the result can fall below 150: a height of 200
        // goes to 150 and 170 goes to 120, while 150 is refused.
        if (frame->minimumHeight() > 150)
            frame->setMinimumHeight(frame->minimumHeight() - 50);
        else
            ui->statusbar->showMessage(QStringLiteral("Cannot shrink chart more!"), 2000);
    }
}

// Turns a key, a drag or a wheel turn into a pixel distance, positive dx to the right and positive
// dy upwards, and scrolls each zoomed-in direction by it. Directions are treated separately, so a
// chart zoomed in time only still follows the horizontal part of a diagonal drag.
void MainWindow::chart_action_scroll(QChartViewWithScrollBar* chart, QEvent* event)
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    int dx = 0;
    int dy = 0;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The comparison is exact: Shift alone gives 100 pixels, while Shift together with Control
        // gives 1.
        const int step = modifiers == Qt::ShiftModifier ? 100 : 1;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            dx = -step;
            break;
        case Qt::Key_Right:
            dx = step;
            break;
        case Qt::Key_Up:
            dy = step;
            break;
        case Qt::Key_Down:
            dy = -step;
            break;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseMove: {
        // The chart follows the pointer.
        const QPoint pointer = rounded(static_cast<QMouseEvent*>(event)->position());
        // The signs differ because screen y grows downwards while dy counts upwards. From a last
        // position of (100, 80) to a pointer at (90, 85), dx is 10 and dy is 5. The last position
        // is not updated here, since the next chart of a group needs the same difference; the
        // mouse handler does that after the whole group has moved.
        dx = drag_last_pos.x() - pointer.x();
        dy = pointer.y() - drag_last_pos.y();
        break;
    }
    case QEvent::Wheel: {
        const int d = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Control selects the horizontal direction and Shift the large step. A turn of 120 moves 1
        // pixel up with no modifier, 120 up with Shift, 1 to the right with Control, and 120 to
        // the right with both.
        if (modifiers == Qt::ControlModifier)
            dx = d > 0 ? 1 : -1;
        else if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            dx = d;
        else if (modifiers == Qt::ShiftModifier)
            dy = d;
        else
            dy = d > 0 ? 1 : -1;
        break;
    }
    default:
        break;
    }

    // A direction that is not zoomed in has nothing to scroll: a wheel turn that moves only
    // such a direction is left to the page around the chart.
    if (event->type() == QEvent::Wheel)
        wheel_used = wheel_used || (chart->x_zoomed_in() && dx != 0) || (chart->y_zoomed_in() && dy != 0);
    // The chart is scrolled first and corrected afterwards, so a step longer than the remaining
    // distance still takes the chart up to the edge instead of being refused.
    if (chart->x_zoomed_in()) {
        chart->chart()->scroll(dx, 0);
        if (!chart->x_range_within_full()) {
            chart->clamp_x_range();
            ui->statusbar->showMessage(dx > 0 ? QStringLiteral("End of Right Scroll range")
                                              : QStringLiteral("End of Left Scroll range"),
                                       1000);
        }
    }
    if (chart->y_zoomed_in()) {
        chart->chart()->scroll(0, dy);
        if (!chart->y_range_within_full()) {
            chart->clamp_y_range();
            ui->statusbar->showMessage(dy > 0 ? QStringLiteral("End of UP Scroll range")
                                              : QStringLiteral("End of Down Scroll range"),
                                       1000);
        }
    }
    chart->chart()->update();
}

// Actions receive only a chart and an event, so the window travels to chart_action_zoom through
// these four fields. They must be set before the action is applied, or it would zoom to the
// previous window.
void MainWindow::set_zoom_window(const ZoomWindow& window)
{
    zoom_left = window.left;
    zoom_top = window.top;
    zoom_right = window.right;
    zoom_bottom = window.bottom;
}

// Begins a zoom band at a point given in both viewport and window pixels. The mouse handler then
// stretches the band on each move and ends it on release, relying on band_origin and band_offset
// as set here.
void MainWindow::start_zoom_band(QChartViewWithScrollBar* chart, const QPoint& viewport_pos,
                                 const QPoint& window_pos)
{
    band_active = true;
    dragging = false;
    // The rubber band is a child of the main window, while the plot area is in viewport pixels.
    // This difference converts between them: a press at (30, 40) in the viewport and (230, 140) in
    // the window gives (200, 100), to be added towards the window and subtracted towards the
    // viewport.
    band_offset = window_pos - viewport_pos;
    band_origin = window_pos;
    // An interrupt chart zooms in time only: its band always spans the plot's height.
    if (chart->interrupt_chart)
        band_origin.setY(int(band_offset.y() + chart->chart()->plotArea().top()));
    // The previous band is only hidden when it ends, so it is freed here; on the first use the
    // pointer has to be null for this to do nothing.
    delete rubber_band;
    rubber_band = new QRubberBand(QRubberBand::Rectangle, this);
    rubber_band->setGeometry(QRect(band_origin, QSize()));
    rubber_band->show();
}

// Called from a right press, and blocks in the menu until an entry is chosen or the menu is
// closed. Most entries go through apply_chart_action and so reach the whole synchronised group.
void MainWindow::run_chart_menu(QChartViewWithScrollBar* chart, const QPoint& viewport_pos, const QPoint& window_pos)
{
    // A right press can arrive while a left-button band is still open. It is ended without
    // zooming, so that no later release acts on it.
    if (mouse_mode == mouse_zoom && band_active) {
        band_active = false;
        rubber_band->hide();
    }

    QMenu menu;
    QAction* reset = menu.addAction(QIcon(QStringLiteral(":/files/reset.png")), QStringLiteral("Reset"));
    QAction* save_image = menu.addAction(QIcon(QStringLiteral(":/files/save.png")), QStringLiteral("Save Image"));
    QAction* save_csv = menu.addAction(QIcon(QStringLiteral(":/files/open_file.png")), QStringLiteral("Save CSV"));
    QAction* mode = mouse_mode == mouse_scroll
                        ? menu.addAction(QIcon(QStringLiteral(":/files/arrow_cursor.png")), QStringLiteral("Zoom"))
                        : menu.addAction(QIcon(QStringLiteral(":/files/hand_cursor.png")), QStringLiteral("Move"));
    QAction* zoom_in = menu.addAction(QIcon(QStringLiteral(":/files/HVZI.png")), QStringLiteral("Zoom In"));
    QAction* zoom_out = menu.addAction(QIcon(QStringLiteral(":/files/HVZO.png")), QStringLiteral("Zoom Out"));
    QAction* enlarge = menu.addAction(QIcon(QStringLiteral(":/files/Enlarge.png")), QStringLiteral("Enlarge"));
    QAction* shrink = menu.addAction(QIcon(QStringLiteral(":/files/Shrink.png")), QStringLiteral("Shrink"));
    QAction* disable = menu.addAction(QIcon(QStringLiteral(":/files/close.png")), QStringLiteral("Disable Chart"));

    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;

    // The menu's zoom and size entries act as their keys do.
    const auto as_key = [this, chart](ChartAction action, Qt::Key key) {
        // The event lives on the stack, which is enough because the action has finished when
        // apply_chart_action returns. Being a key press, it makes the menu's Zoom In take the
        // middle half rather than a stored window.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString());
        apply_chart_action(action, chart, &press);
    };
    if (chosen == reset) {
        apply_chart_action(&MainWindow::chart_action_reset, chart, nullptr);
    } else if (chosen == save_image) {
        // The two save actions get null from here and a real event from their Control shortcuts,
        // so they cannot depend on the event.
        apply_chart_action(&MainWindow::chart_action_save_image, chart, nullptr);
    } else if (chosen == save_csv) {
        apply_chart_action(&MainWindow::chart_action_save_csv, chart, nullptr);
    } else if (chosen == mode) {
        // This flips mouse_mode, so the tests that follow see the new mode, not the one the menu
        // entry was labelled for.
        on_pushButton_mouse_mode_clicked();
        // The new mode takes hold at once: the chart follows the pointer until the next release.
        if (mouse_mode == mouse_scroll) {
            dragging = true;
            band_active = false;
            chart->viewport()->setCursor(Qt::ClosedHandCursor);
            // The drag starts from the point of the right press, so the first move also covers the
            // distance the pointer travelled while the menu was open.
            drag_last_pos = viewport_pos;
        } else if (inside(chart->chart()->plotArea(), viewport_pos)) {
            start_zoom_band(chart, viewport_pos, window_pos);
        }
    } else if (chosen == zoom_in) {
        as_key(&MainWindow::chart_action_zoom, Qt::Key_Plus);
    } else if (chosen == zoom_out) {
        as_key(&MainWindow::chart_action_zoom, Qt::Key_Minus);
    } else if (chosen == enlarge) {
        as_key(&MainWindow::chart_action_resize, Qt::Key_Asterisk);
    } else if (chosen == shrink) {
        as_key(&MainWindow::chart_action_resize, Qt::Key_Slash);
    } else if (chosen == disable) {
        // Called on the chart directly, so other members of a synchronised group keep their
        // channels.
        chart->uncheck_all_channels();
    }
}

// Turns press, move and release on a chart's viewport into a menu, a drag or a zoom band,
// depending on mouse_mode. The mouse filter is installed on the viewport, so the chart is the
// object's parent; handle_chart_keyboard_event gets the view itself. Moves with no drag or band in
// progress return early and skip the callout update at the end, which keeps plain hovering cheap.
void MainWindow::handle_chart_mouse_event(QObject* obj, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return;
    auto* chart = qobject_cast<QChartViewWithScrollBar*>(obj->parent());
    if (!chart)
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* viewport = chart->viewport();
    const QPoint pos = rounded(mouse->position());
    const QPoint window_pos = rounded(mouse->scenePosition());
    const QRectF plot = chart->chart()->plotArea();

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::RightButton) {
            run_chart_menu(chart, pos, window_pos);
        } else if (mouse->button() == Qt::LeftButton) {
            if (mouse_mode == mouse_scroll) {
                dragging = true;
                viewport->setCursor(Qt::ClosedHandCursor);
                drag_last_pos = pos;
            } else if (!band_active && inside(plot, pos)) {
                // The band_active test above matters for a band begun from the context menu, which
                // has no button held: the next left press must not restart it, and its release
                // completes it.
                start_zoom_band(chart, pos, window_pos);
            }
        }
    } else if (type == QEvent::MouseMove) {
        if (mouse_mode == mouse_scroll) {
            if (!dragging)
                return;
            apply_chart_action(&MainWindow::chart_action_scroll, chart, event);
            drag_last_pos = pos;
        } else {
            if (!band_active)
                return;
            // Back to viewport pixels, where the corner can be held to the plot's edges before the
            // offset is added again. With a plot from 40 to 240, a pointer at 300 leaves the
            // band's edge at 240.
            QPoint corner = window_pos - band_offset;
            const double right = plot.left() + plot.width();
            const double bottom = plot.top() + plot.height();
            if (corner.x() < plot.left())
                corner.setX(int(plot.left()));
            else if (corner.x() > right)
                corner.setX(int(right));
            // With the origin already at the plot's top, this makes the band of an interrupt chart
            // cover the full height wherever the pointer is.
            if (chart->interrupt_chart)
                corner.setY(int(bottom));
            else if (corner.y() < plot.top())
                corner.setY(int(plot.top()));
            else if (corner.y() > bottom)
                corner.setY(int(bottom));
            // Dragging left or up puts the corner before the origin, which gives a negative size;
            // normalized swaps the sides so that the band still shows.
            rubber_band->setGeometry(QRect(band_origin, corner + band_offset).normalized());
        }
    } else {
        if (mouse_mode == mouse_scroll) {
            if (dragging) {
                dragging = false;
                viewport->setCursor(Qt::OpenHandCursor);
            }
        } else if (band_active) {
            band_active = false;
            rubber_band->hide();
            viewport->setCursor(Qt::CrossCursor);
            const QRect band = rubber_band->geometry();
            // A band no more than 3 pixels across in both directions is taken as a click and does
            // not zoom. Dragging right from 100 to 103 on a level line does nothing; going on to
            // 104 zooms.
            if (band.right() - band.left() > 3 || band.bottom() - band.top() > 3) {
                // The release point as it is: zoom_to keeps the result inside the full ranges.
                // A collapsed plot has no fractions to zoom to, and the chart stays as it is.
                if (const auto window = ZoomWindow::between(plot, band_origin - band_offset, pos)) {
                    // The window has to be stored before the next line, since the zoom action
                    // reads it from the fields for a mouse release.
                    set_zoom_window(*window);
                    apply_chart_action(&MainWindow::chart_action_zoom, chart, event);
                }
            }
        }
    }

    // Zooming and scrolling act on both axes, so the vertical range of an interrupt chart is
    // restored before the callouts are placed.
    if (chart->interrupt_chart)
        chart->reset_y_range();
    apply_chart_action(&MainWindow::chart_action_update_callouts, chart, event);
}

// Handles keys, double clicks and wheel turns on the view itself. After any of them the callouts
// are updated, even if the key had no meaning here.
void MainWindow::handle_chart_keyboard_event(QObject* obj, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonDblClick && type != QEvent::Wheel)
        return;
    auto* chart = qobject_cast<QChartViewWithScrollBar*>(obj);
    if (!chart)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // The zoom and scroll actions only ever raise this flag, so that one chart of a group that
    // moved is enough. It must therefore be cleared before each event.
    wheel_used = false;

    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (modifiers == Qt::ControlModifier) {
            switch (key) {
            case Qt::Key_C:
                apply_chart_action(&MainWindow::chart_action_save_csv, chart, event);
                break;
            case Qt::Key_R:
                apply_chart_action(&MainWindow::chart_action_reset, chart, event);
                break;
            case Qt::Key_S:
                apply_chart_action(&MainWindow::chart_action_save_image, chart, event);
                break;
            case Qt::Key_M:
                on_pushButton_mouse_mode_clicked();
                break;
            case Qt::Key_Y:
                on_pushButton_fv_sync_clicked();
                break;
            default:
                break;
            }
        }
        // These keys are tested whatever the modifiers, so a plus or asterisk typed with Shift
        // works, and Shift with an arrow reaches the scroll action for its long step.
        if (is_zoom_key(key))
            apply_chart_action(&MainWindow::chart_action_zoom, chart, event);
        else if (is_resize_key(key))
            apply_chart_action(&MainWindow::chart_action_resize, chart, event);
        else if (is_arrow_key(key))
            apply_chart_action(&MainWindow::chart_action_scroll, chart, event);
    } else if (type == QEvent::MouseButtonDblClick) {
        apply_chart_action(&MainWindow::chart_action_reset, chart, event);
    } else if (modifiers == Qt::AltModifier) {
        // The wheel reaches the view from its viewport; the plot lies in the viewport's pixels.
        // With the pointer on the axis labels, or on a collapsed plot, there is no window around
        // it, and the wheel zooms nothing.
        const QPoint pointer =
            rounded(chart->viewport()->mapFrom(chart, static_cast<QWheelEvent*>(event)->position()));
        // Zooming out needs no window, yet it passes through here too, so an Alt turn in either
        // direction acts only with the pointer in the plot.
        if (const auto window = ZoomWindow::around(chart->chart()->plotArea(), pointer)) {
            set_zoom_window(*window);
            apply_chart_action(&MainWindow::chart_action_zoom, chart, event);
        }
    } else {
        // Any other modifiers are sorted out by the scroll action, which reads them again itself.
        apply_chart_action(&MainWindow::chart_action_scroll, chart, event);
    }

    apply_chart_action(&MainWindow::chart_action_update_callouts, chart, event);
    if (chart->interrupt_chart)
        chart->reset_y_range();
    // The view sees the turn next; one that moved a chart goes no further, or the page that
    // holds the chart would scroll with it.
    if (type == QEvent::Wheel && wheel_used)
        chart->keep_wheel_event();
}

// Switches between the two mouse modes for the button, the Control+M shortcut and the context menu
// alike. The tooltip and icon show the mode the next click leads to, not the current one.
void MainWindow::on_pushButton_mouse_mode_clicked()
{
    Qt::CursorShape cursor = Qt::CrossCursor;
    if (mouse_mode == mouse_zoom) {
        mouse_mode = mouse_scroll;
        ui->statusbar->showMessage(QStringLiteral("Mouse Mode changed to Scroll mode"), 1000);
        ui->pushButton_mouse_mode->setToolTip(QStringLiteral("change to Zoom mode"));
        ui->pushButton_mouse_mode->setIcon(QIcon(QStringLiteral(":/files/arrow_cursor.png")));
        cursor = Qt::OpenHandCursor;
    } else {
        mouse_mode = mouse_zoom;
        ui->statusbar->showMessage(QStringLiteral("Mouse Mode changed to Zoom mode"), 1000);
        ui->pushButton_mouse_mode->setToolTip(QStringLiteral("change to Scroll mode"));
        ui->pushButton_mouse_mode->setIcon(QIcon(QStringLiteral(":/files/hand_cursor.png")));
    }
    // The mode belongs to the window, so every view gets the new cursor, including views on pages
    // not shown. std::as_const keeps the loop from detaching the list.
    for (QChartViewWithScrollBar* view : std::as_const(charts))
        view->viewport()->setCursor(cursor);
}

// Passes the scroll bar positions of one chart on to the rest of its group. Outside a synchronised
// group the list is empty and nothing happens. Unlike apply_chart_action, this moves hidden views
// too.
void MainWindow::chart_scrolled(QChartViewWithScrollBar* chart, int Hslider_pos, int Hpage_step, int Vslider_pos,
                                int Vpage_step)
{
    // The interrupt charts move in time only, and so do the charts that follow them.
    const bool x_only = chart->interrupt_chart;
    for (QChartViewWithScrollBar* view : synchronised_group(chart)) {
        if (view == chart)
            continue;
        // With x_only set, the vertical bar below is also left alone: scrolling an interrupt chart
        // takes an acceleration chart along in time while its vertical bar stays where it was.
        view->scroll_to(Hslider_pos, Hpage_step, Vslider_pos, Vpage_step, x_only);
        if (!x_only)
            view->vertical_bar->setValue(Vslider_pos);
        view->horizontal_bar->setValue(Hslider_pos);
    }
}
