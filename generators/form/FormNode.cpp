/*
 * Builds the tree that describes a form, through calls that can be chained. The property shortcuts
 * all end in set, which appends to a list in call order, and they return the node itself; add and
 * setLayout instead take ownership of another node and return that one, so a chain goes on inside
 * it. Nothing is checked or written here: the node only records what it is given.
 */
#include "FormNode.h"

FormNode::FormNode(Kind kind, const QString& className, const QString& name)
    : node_kind(kind), class_name(className), object_name(name)
{
}

// Appends without looking for an earlier entry, so setting the same property twice keeps both in
// the list, in call order.
FormNode& FormNode::set(const QString& property, const FormValue& value)
{
    property_list.append(Property{property, value, true});
    return *this;
}

// Differs from set only in the standard flag, which is false here.
FormNode& FormNode::setDynamic(const QString& property, const FormValue& value)
{
    property_list.append(Property{property, value, false});
    return *this;
}

FormNode& FormNode::attribute(const QString& name, const FormValue& value)
{
    attribute_list.append(Property{name, value, true});
    return *this;
}

FormNode& FormNode::attributeDynamic(const QString& name, const FormValue& value)
{
    attribute_list.append(Property{name, value, false});
    return *this;
}

// Adds to the texts already there, so several calls build up one list.
FormNode& FormNode::items(const QStringList& texts)
{
    item_texts += texts;
    return *this;
}

// The returned reference is to the child, not to this node. It stays valid when more children are
// added, since the vector moves only the owning pointers and not the nodes.
FormNode& FormNode::add(std::unique_ptr<FormNode> child, int row, int column)
{
    child_list.push_back(Child{std::move(child), row, column});
    return *child_list.back().node;
}

// A second call destroys the earlier layout with everything in it, and references into that layout
// are then no longer valid.
FormNode& FormNode::setLayout(std::unique_ptr<FormNode> layout)
{
    widget_layout = std::move(layout);
    return *widget_layout;
}

// Qt's QWIDGETSIZE_MAX, which Designer writes for an unbounded maximum.
static const int unbounded = 16777215;

FormNode& FormNode::text(const QString& value)
{
    return set(QStringLiteral("text"), FormValue::text(value));
}

FormNode& FormNode::toolTip(const QString& value)
{
    return set(QStringLiteral("toolTip"), FormValue::text(value));
}

FormNode& FormNode::title(const QString& value)
{
    return set(QStringLiteral("title"), FormValue::text(value));
}

FormNode& FormNode::minimumSize(int width, int height)
{
    return set(QStringLiteral("minimumSize"), FormValue::size(width, height));
}

FormNode& FormNode::maximumSize(int width, int height)
{
    return set(QStringLiteral("maximumSize"), FormValue::size(width, height));
}

// Equal minimum and maximum leave a layout no room to stretch or shrink the widget.
FormNode& FormNode::fixedSize(int width, int height)
{
    return minimumSize(width, height).maximumSize(width, height);
}

// Only the height is pinned: fixedHeight(24) records a minimum of 0 x 24 and a maximum of 16777215
// x 24, so the width stays free.
FormNode& FormNode::fixedHeight(int height)
{
    return minimumSize(0, height).maximumSize(unbounded, height);
}

FormNode& FormNode::fixedWidth(int width)
{
    return minimumSize(width, 0).maximumSize(width, unbounded);
}

FormNode& FormNode::sizePolicy(const QString& horizontal, const QString& vertical,
                               int horizontalStretch, int verticalStretch)
{
    return set(QStringLiteral("sizePolicy"),
               FormValue::sizePolicy(horizontal, vertical, horizontalStretch, verticalStretch));
}

FormNode& FormNode::disabled()
{
    return set(QStringLiteral("enabled"), FormValue::boolean(false));
}

FormNode& FormNode::flat()
{
    return set(QStringLiteral("flat"), FormValue::boolean(true));
}

FormNode& FormNode::checked(bool value)
{
    return set(QStringLiteral("checked"), FormValue::boolean(value));
}

FormNode& FormNode::pointSize(int points)
{
    return set(QStringLiteral("font"), FormValue::font(points));
}

FormNode& FormNode::icon(const QString& path, int width, int height)
{
    set(QStringLiteral("icon"), FormValue::icon(path));
    // The width alone decides whether an icon size is recorded; a height given with a width of 0
    // is ignored.
    if (width > 0)
        set(QStringLiteral("iconSize"), FormValue::size(width, height));
    return *this;
}

FormNode& FormNode::scaledPixmap(const QString& path)
{
    return set(QStringLiteral("pixmap"), FormValue::pixmap(path))
        .set(QStringLiteral("scaledContents"), FormValue::boolean(true));
}

FormNode& FormNode::currentIndex(int index)
{
    return set(QStringLiteral("currentIndex"), FormValue::number(index));
}

FormNode& FormNode::spacing(int value)
{
    return set(QStringLiteral("spacing"), FormValue::number(value));
}

FormNode& FormNode::margins(int left, int top, int right, int bottom)
{
    const int values[] = {left, top, right, bottom};
    const char* const names[] = {"leftMargin", "topMargin", "rightMargin", "bottomMargin"};
    for (int i = 0; i < 4; ++i) {
        // A negative margin means leave it unset, while 0 is recorded as a real margin.
        // margins(-1, 4, -1, 4) records only topMargin and bottomMargin, both 4.
        if (values[i] >= 0)
            set(QString::fromLatin1(names[i]), FormValue::number(values[i]));
    }
    return *this;
}

// A negative value records no margin at all, following the rule of the four-value form.
FormNode& FormNode::margins(int all)
{
    return margins(all, all, all, all);
}
