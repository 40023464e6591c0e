#pragma once

#include <QByteArray>

class FormNode;
class QXmlStreamWriter;

// Writes a form tree as a Designer .ui document, the way Designer lays it out, so that the
// committed file stays readable and editable in Designer.
class FormXmlWriter
{
public:
    static QByteArray write(const FormNode& window);

private:
    static void writeWidget(QXmlStreamWriter& xml, const FormNode& widget);
    static void writeLayout(QXmlStreamWriter& xml, const FormNode& layout);
    static void writeSpacer(QXmlStreamWriter& xml, const FormNode& spacer);
    static void writeNode(QXmlStreamWriter& xml, const FormNode& node);
    static void writeProperties(QXmlStreamWriter& xml, const FormNode& node);
};
