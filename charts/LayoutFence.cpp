#include "LayoutFence.h"

#include <QEvent>
#include <QLayout>

LayoutFence* LayoutFence::wrap(QWidget* content)
{
    QWidget* parent = content->parentWidget();
    const bool hidden = content->isHidden();
    auto* fence = new LayoutFence(content);
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(content, fence);
    // A new parent hides a widget.
    content->setParent(fence);
    content->move(0, 0);
    content->setVisible(!hidden);
    fence->setVisible(!hidden);
    content->installEventFilter(fence);
    fence->pass_constraints();
    return fence;
}

LayoutFence::LayoutFence(QWidget* content)
    : QWidget(content->parentWidget())
    , content(content)
{
    setObjectName(content->objectName() + QStringLiteral("_fence"));
}

QSize LayoutFence::sizeHint() const
{
    return content ? content->sizeHint() : QSize();
}

QSize LayoutFence::minimumSizeHint() const
{
    return content ? content->minimumSizeHint() : QSize();
}

bool LayoutFence::hasHeightForWidth() const
{
    return content && content->hasHeightForWidth();
}

int LayoutFence::heightForWidth(int width) const
{
    return content ? content->heightForWidth(width) : -1;
}

void LayoutFence::pass_constraints()
{
    if (!content)
        return;
    // Each of these tells the layout around only when it changes the fence's own.
    setSizePolicy(content->sizePolicy());
    setMinimumSize(content->minimumSize());
    setMaximumSize(content->maximumSize());
    const QSize hint = content->sizeHint(), minimum_hint = content->minimumSizeHint();
    // A height that follows the width may change while the hints stay: that always goes on.
    if (hint == passed_hint && minimum_hint == passed_minimum_hint && !content->hasHeightForWidth())
        return;
    passed_hint = hint;
    passed_minimum_hint = minimum_hint;
    updateGeometry();
}

bool LayoutFence::event(QEvent* event)
{
    // The held widget's updateGeometry() and its showing or hiding come here, as the fence has
    // no layout.
    if (event->type() == QEvent::LayoutRequest)
        pass_constraints();
    return QWidget::event(event);
}

bool LayoutFence::eventFilter(QObject* watched, QEvent* event)
{
    // The fence stands in the layout for the held widget: it is shown and hidden with it.
    if (watched == content) {
        if (event->type() == QEvent::ShowToParent)
            show();
        else if (event->type() == QEvent::HideToParent)
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

void LayoutFence::resizeEvent(QResizeEvent*)
{
    if (content)
        content->setGeometry(rect());
}
