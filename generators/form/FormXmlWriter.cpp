/*
 * Turns a FormNode tree into the bytes of a Designer .ui document. write() opens the document,
 * sends the window through writeWidget, then adds the fixed custom widget and resource sections.
 * writeWidget, writeLayout and writeNode call one another down the tree, with spacers as leaves.
 * They all append to one QXmlStreamWriter, so the order of calls is the order of elements, and a
 * method must close what it opened before it returns.
 */
#include "FormXmlWriter.h"

#include <QXmlStreamWriter>

#include "FormNode.h"

QByteArray FormXmlWriter::write(const FormNode& window)
{
    QByteArray out;
    // The writer appends straight into out, so out is complete once the document has been ended
    // below.
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("ui"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
    xml.writeTextElement(QStringLiteral("class"), window.name());
    writeWidget(xml, window);

    xml.writeStartElement(QStringLiteral("customwidgets"));
    // One row per class that Qt does not supply: its name, the Qt class it extends and the header
    // to include. MainForm uses both names.
    const char* const custom[][3] = {
        {"QChartViewWithScrollBar", "QGraphicsView", "QChartViewWithScrollBar.h"},
        {"cube", "QOpenGLWidget", "cube.h"},
    };
    for (const auto& widget : custom) {
        xml.writeStartElement(QStringLiteral("customwidget"));
        xml.writeTextElement(QStringLiteral("class"), QString::fromLatin1(widget[0]));
        xml.writeTextElement(QStringLiteral("extends"), QString::fromLatin1(widget[1]));
        xml.writeTextElement(QStringLiteral("header"), QString::fromLatin1(widget[2]));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("resources"));
    xml.writeEmptyElement(QStringLiteral("include"));
    // An attribute written right after writeEmptyElement still belongs to that element, here
    // include.
    xml.writeAttribute(QStringLiteral("location"), QStringLiteral("../resources/files.qrc"));
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("connections"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void FormXmlWriter::writeProperties(QXmlStreamWriter& xml, const FormNode& node)
{
    for (const auto& property : node.properties()) {
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), property.name);
        // The mark stdset="0" makes uic go through setProperty() for an ordinary widget property
        // instead of a named setter.
        if (!property.standard)
            xml.writeAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
        property.value.write(xml);
        xml.writeEndElement();
    }
}

void FormXmlWriter::writeWidget(QXmlStreamWriter& xml, const FormNode& widget)
{
    xml.writeStartElement(QStringLiteral("widget"));
    xml.writeAttribute(QStringLiteral("class"), widget.className());
    xml.writeAttribute(QStringLiteral("name"), widget.name());
    writeProperties(xml, widget);
    // Attributes describe the widget's place in its container or its inner parts, such as a tab
    // title or tree header settings.
    for (const auto& attribute : widget.attributes()) {
        xml.writeStartElement(QStringLiteral("attribute"));
        xml.writeAttribute(QStringLiteral("name"), attribute.name);
        if (!attribute.standard)
            xml.writeAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
        attribute.value.write(xml);
        xml.writeEndElement();
    }
    // Combo box entries: one item element per text, in index order.
    for (const QString& text : widget.itemTexts()) {
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("text"));
        FormValue::text(text).write(xml);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    if (widget.layout())
        writeLayout(xml, *widget.layout());
    // Row and column are not looked at here; they count for children of a layout.
    for (const auto& child : widget.children())
        writeNode(xml, *child.node);
    xml.writeEndElement();
}

void FormXmlWriter::writeLayout(QXmlStreamWriter& xml, const FormNode& layout)
{
    xml.writeStartElement(QStringLiteral("layout"));
    xml.writeAttribute(QStringLiteral("class"), layout.className());
    xml.writeAttribute(QStringLiteral("name"), layout.name());
    writeProperties(xml, layout);
    for (const auto& child : layout.children()) {
        xml.writeStartElement(QStringLiteral("item"));
        // A negative row marks a child without a grid position. Row 0 counts as a position, so the
        // first grid row is written too.
        if (child.row >= 0) {
            xml.writeAttribute(QStringLiteral("row"), QString::number(child.row));
            xml.writeAttribute(QStringLiteral("column"), QString::number(child.column));
        }
        writeNode(xml, *child.node);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void FormXmlWriter::writeSpacer(QXmlStreamWriter& xml, const FormNode& spacer)
{
    xml.writeStartElement(QStringLiteral("spacer"));
    xml.writeAttribute(QStringLiteral("name"), spacer.name());
    writeProperties(xml, spacer);
    xml.writeEndElement();
}

// Picks the writer by kind; recursion ends at nodes without layout or children.
void FormXmlWriter::writeNode(QXmlStreamWriter& xml, const FormNode& node)
{
    switch (node.kind()) {
    case FormNode::Kind::Widget:
        writeWidget(xml, node);
        break;
    case FormNode::Kind::Layout:
        writeLayout(xml, node);
        break;
    case FormNode::Kind::Spacer:
        writeSpacer(xml, node);
        break;
    }
}
