#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "FormValue.h"

// One object of a Designer form: a widget, a layout or a spacer, with its properties and children.
// A widget holds either direct child widgets (splitter, tab and scroll-area pages, the window's
// bars) or one layout; a layout holds its items, in grid and form layouts with their cells.
class FormNode
{
public:
    enum class Kind { Widget, Layout, Spacer };

    struct Property
    {
        QString name;
        FormValue value;
        bool standard;   // false: written with stdset="0"
    };

    struct Child
    {
        std::unique_ptr<FormNode> node;
        int row;
        int column;
    };

    FormNode(Kind kind, const QString& className, const QString& name);

    FormNode& set(const QString& property, const FormValue& value);
    FormNode& setDynamic(const QString& property, const FormValue& value);
    FormNode& attribute(const QString& name, const FormValue& value);
    // An attribute that uic sets by property name rather than through a setter.
    FormNode& attributeDynamic(const QString& name, const FormValue& value);
    FormNode& items(const QStringList& texts);

    // Shortcuts for the properties most of the form sets.
    FormNode& text(const QString& value);
    FormNode& toolTip(const QString& value);
    FormNode& title(const QString& value);
    FormNode& minimumSize(int width, int height);
    FormNode& maximumSize(int width, int height);
    FormNode& fixedSize(int width, int height);
    FormNode& fixedHeight(int height);
    FormNode& fixedWidth(int width);
    FormNode& sizePolicy(const QString& horizontal, const QString& vertical,
                         int horizontalStretch = 0, int verticalStretch = 0);
    FormNode& disabled();
    FormNode& flat();
    FormNode& checked(bool value);
    FormNode& pointSize(int points);
    FormNode& icon(const QString& path, int width = 0, int height = 0);
    FormNode& scaledPixmap(const QString& path);
    FormNode& currentIndex(int index);
    FormNode& spacing(int value);
    FormNode& margins(int left, int top, int right, int bottom);
    FormNode& margins(int all);

    // Adds a child and returns it; row and column place it in a grid or form layout.
    FormNode& add(std::unique_ptr<FormNode> child, int row = -1, int column = -1);
    // Gives a widget its layout and returns the layout.
    FormNode& setLayout(std::unique_ptr<FormNode> layout);

    Kind kind() const { return node_kind; }
    const QString& className() const { return class_name; }
    const QString& name() const { return object_name; }
    const QList<Property>& properties() const { return property_list; }
    const QList<Property>& attributes() const { return attribute_list; }
    const QStringList& itemTexts() const { return item_texts; }
    const std::vector<Child>& children() const { return child_list; }
    const FormNode* layout() const { return widget_layout.get(); }

private:
    Kind node_kind;
    QString class_name;
    QString object_name;
    QList<Property> property_list;
    QList<Property> attribute_list;
    QStringList item_texts;
    std::vector<Child> child_list;
    std::unique_ptr<FormNode> widget_layout;
};
