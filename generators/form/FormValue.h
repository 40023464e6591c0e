#pragma once

#include <QString>
#include <QStringList>

class QXmlStreamWriter;

// One property value of a Designer form, written as the element the form format uses for it.
class FormValue
{
public:
    static FormValue text(const QString& value);          // translatable <string>
    static FormValue plainText(const QString& value);     // <string notr="true">
    static FormValue boolean(bool value);
    static FormValue number(int value);
    static FormValue enumeration(const QString& value);   // "Qt::Vertical"
    static FormValue set(const QString& value);           // "Qt::ImhFormattedNumbersOnly"
    static FormValue size(int width, int height);
    static FormValue rect(int x, int y, int width, int height);
    static FormValue sizePolicy(const QString& horizontal, const QString& vertical,
                                int horizontalStretch = 0, int verticalStretch = 0);
    // A point size of 0 leaves the size unset; bold and kerning are written only when asked for.
    static FormValue font(int pointSize, int bold = -1, int kerning = -1);
    static FormValue icon(const QString& resourcePath);
    static FormValue pixmap(const QString& resourcePath);
    static FormValue noBrush();

    void write(QXmlStreamWriter& xml) const;

private:
    enum class Kind { Text, PlainText, Bool, Number, Enum, Set, Size, Rect, SizePolicy, Font, Icon, Pixmap, NoBrush };

    explicit FormValue(Kind kind);

    Kind kind;
    QString string;
    QString second;
    int numbers[4] = {0, 0, 0, 0};
};
