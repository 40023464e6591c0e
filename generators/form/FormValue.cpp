/*
 * Holds one property value of a Designer form and writes it as the XML element that the ui format
 * uses for its type. The factory functions tag a value with its kind and put the data into shared
 * slots, two strings and a few integers, whose meaning depends on that kind. The write method
 * reads the slots back by the same kind, so a factory and its case in the switch have to agree on
 * the order of the slots.
 */
#include "FormValue.h"

#include <QXmlStreamWriter>

// The collection file the form's pictures come from, relative to the form.
static const char* const resource_file = "../resources/files.qrc";

FormValue::FormValue(Kind kind) : kind(kind) {}

FormValue FormValue::text(const QString& value)
{
    FormValue v(Kind::Text);
    v.string = value;
    return v;
}

// Stored like text, but under its own kind, so that write can mark the string as not to be
// translated.
FormValue FormValue::plainText(const QString& value)
{
    FormValue v(Kind::PlainText);
    v.string = value;
    return v;
}

FormValue FormValue::boolean(bool value)
{
    FormValue v(Kind::Bool);
    v.numbers[0] = value ? 1 : 0;
    return v;
}

FormValue FormValue::number(int value)
{
    FormValue v(Kind::Number);
    v.numbers[0] = value;
    return v;
}

// The name is written exactly as given, so it has to be spelled the way uic expects it, for
// example Qt::Horizontal.
FormValue FormValue::enumeration(const QString& value)
{
    FormValue v(Kind::Enum);
    v.string = value;
    return v;
}

// For flags, given as one string with the names already joined, such as
// Qt::AlignLeft|Qt::AlignTop.
FormValue FormValue::set(const QString& value)
{
    FormValue v(Kind::Set);
    v.string = value;
    return v;
}

FormValue FormValue::size(int width, int height)
{
    FormValue v(Kind::Size);
    v.numbers[0] = width;
    v.numbers[1] = height;
    return v;
}

FormValue FormValue::rect(int x, int y, int width, int height)
{
    FormValue v(Kind::Rect);
    v.numbers[0] = x;
    v.numbers[1] = y;
    v.numbers[2] = width;
    v.numbers[3] = height;
    return v;
}

// The only kind that needs the second string; the stretches go into the number slots, horizontal
// first.
FormValue FormValue::sizePolicy(const QString& horizontal, const QString& vertical,
                                int horizontalStretch, int verticalStretch)
{
    FormValue v(Kind::SizePolicy);
    v.string = horizontal;
    v.second = vertical;
    v.numbers[0] = horizontalStretch;
    v.numbers[1] = verticalStretch;
    return v;
}

// Bold and kerning have three states: negative leaves the setting out of the form, 0 writes false
// and anything above writes true. A point size of 0 or less is left out as well. So font(9, 1, -1)
// writes a size of 9 and bold, and says nothing about kerning.
FormValue FormValue::font(int pointSize, int bold, int kerning)
{
    FormValue v(Kind::Font);
    v.numbers[0] = pointSize;
    v.numbers[1] = bold;
    v.numbers[2] = kerning;
    return v;
}

FormValue FormValue::icon(const QString& resourcePath)
{
    FormValue v(Kind::Icon);
    v.string = resourcePath;
    return v;
}

FormValue FormValue::pixmap(const QString& resourcePath)
{
    FormValue v(Kind::Pixmap);
    v.string = resourcePath;
    return v;
}

FormValue FormValue::noBrush()
{
    return FormValue(Kind::NoBrush);
}

// The ui format spells booleans as the words true and false, not as 1 and 0.
static void writeBool(QXmlStreamWriter& xml, const char* element, bool value)
{
    xml.writeTextElement(QString::fromLatin1(element), value ? QStringLiteral("true") : QStringLiteral("false"));
}

// Writes just the value element at the writer's current position; the property element around it
// and its name are left to the caller. Each start element is closed within its own case, so the
// writer is back at the same depth afterwards.
void FormValue::write(QXmlStreamWriter& xml) const
{
    switch (kind) {
    case Kind::Text:
    case Kind::PlainText:
        xml.writeStartElement(QStringLiteral("string"));
        // The notr attribute tells uic to use the string as it stands instead of wrapping it in a
        // translation call. It has to come before any characters, since the writer takes
        // attributes only right after the start element.
        if (kind == Kind::PlainText)
            xml.writeAttribute(QStringLiteral("notr"), QStringLiteral("true"));
        // Writing even an empty text would finish the start tag, so skipping it lets the writer
        // produce the short self-closed element.
        if (!string.isEmpty())
            xml.writeCharacters(string);
        xml.writeEndElement();
        break;
    case Kind::Bool:
        writeBool(xml, "bool", numbers[0] != 0);
        break;
    case Kind::Number:
        xml.writeTextElement(QStringLiteral("number"), QString::number(numbers[0]));
        break;
    case Kind::Enum:
        xml.writeTextElement(QStringLiteral("enum"), string);
        break;
    case Kind::Set:
        xml.writeTextElement(QStringLiteral("set"), string);
        break;
    case Kind::Size:
        xml.writeStartElement(QStringLiteral("size"));
        xml.writeTextElement(QStringLiteral("width"), QString::number(numbers[0]));
        xml.writeTextElement(QStringLiteral("height"), QString::number(numbers[1]));
        xml.writeEndElement();
        break;
    case Kind::Rect:
        xml.writeStartElement(QStringLiteral("rect"));
        xml.writeTextElement(QStringLiteral("x"), QString::number(numbers[0]));
        xml.writeTextElement(QStringLiteral("y"), QString::number(numbers[1]));
        xml.writeTextElement(QStringLiteral("width"), QString::number(numbers[2]));
        xml.writeTextElement(QStringLiteral("height"), QString::number(numbers[3]));
        xml.writeEndElement();
        break;
    case Kind::SizePolicy:
        xml.writeStartElement(QStringLiteral("sizepolicy"));
        // The two policies are attributes of the element, while the stretches follow as child
        // elements.
        xml.writeAttribute(QStringLiteral("hsizetype"), string);
        xml.writeAttribute(QStringLiteral("vsizetype"), second);
        xml.writeTextElement(QStringLiteral("horstretch"), QString::number(numbers[0]));
        xml.writeTextElement(QStringLiteral("verstretch"), QString::number(numbers[1]));
        xml.writeEndElement();
        break;
    case Kind::Font:
        xml.writeStartElement(QStringLiteral("font"));
        // Whatever is left out here keeps the font setting the widget would have without it; with
        // all three left out the font element is empty.
        if (numbers[0] > 0)
            xml.writeTextElement(QStringLiteral("pointsize"), QString::number(numbers[0]));
        if (numbers[1] >= 0)
            writeBool(xml, "bold", numbers[1] != 0);
        if (numbers[2] >= 0)
            writeBool(xml, "kerning", numbers[2] != 0);
        xml.writeEndElement();
        break;
    case Kind::Icon:
        xml.writeStartElement(QStringLiteral("iconset"));
        xml.writeAttribute(QStringLiteral("resource"), QString::fromLatin1(resource_file));
        xml.writeTextElement(QStringLiteral("normaloff"), string);
        // The path appears twice: inside normaloff, as the picture for the normal mode in the off
        // state, and again as the iconset's own text after that child.
        xml.writeCharacters(string);
        xml.writeEndElement();
        break;
    // A pixmap has no modes or states, so the path is simply the element's text.
    case Kind::Pixmap:
        xml.writeStartElement(QStringLiteral("pixmap"));
        xml.writeAttribute(QStringLiteral("resource"), QString::fromLatin1(resource_file));
        xml.writeCharacters(string);
        xml.writeEndElement();
        break;
    case Kind::NoBrush:
        xml.writeStartElement(QStringLiteral("brush"));
        xml.writeAttribute(QStringLiteral("brushstyle"), QStringLiteral("NoBrush"));
        xml.writeStartElement(QStringLiteral("color"));
        // The brush element carries a colour even though this style paints nothing; opaque black
        // fills the place without being seen.
        xml.writeAttribute(QStringLiteral("alpha"), QStringLiteral("255"));
        xml.writeTextElement(QStringLiteral("red"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("green"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("blue"), QStringLiteral("0"));
        // Closes the colour first, then the brush around it.
        xml.writeEndElement();
        xml.writeEndElement();
        break;
    }
}
