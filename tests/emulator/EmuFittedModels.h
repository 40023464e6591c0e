#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The part the emulated board has fitted for each sensor family it can report: one model of
// every family of the catalogue. Header-only, so that harnesses that do not link the emulated
// board (the fuzz targets) read the same table.
class EmuFittedModels
{
public:
    struct Part
    {
        const char* family;
        const char* model;
    };

    // In catalogue order.
    static const QList<Part>& all()
    {
        static const QList<Part> parts = {
            {"TVA6xx(D)", "TVA685"}, {"TVA720", "TVA720"},       {"TVA64x(D)", "TVA642"}, {"TVA647", "TVA647"},
            {"TVA69x", "TVA692"},    {"TVA73x(D)", "TVA732"},    {"TVA76x", "TVA764"},    {"TVA78x", "TVA782"},
            {"TVR410", "TVR410"},    {"TVA770", "TVA770"},       {"TVA3xx", "TVA310"},    {"TVA655", "TVA655"},
            {"TVA80x", "TVA806"},    {"TVGxxx", "TVG138"},       {"TVGx5x", "TVG157"},    {"TVI73x", "TVI736_1Q"},
            {"TVI81x", "TVI817_1Q"}, {"TVI94x", "TVI948_3Q"},    {"TVI460", "TVI460_1R"}, {"TVG37x", "TVG371"},
            {"TVA21x", "TVA213"},    {"TVI208", "TVI208"},       {"TVA6xx(A)", "TVA671"}, {"TVA652", "TVA652"},
            {"TVA73x(A)", "TVA741B"}, {"TVA746", "TVA746B"},
        };
        return parts;
    }

    // Every model of a family that the program tells apart, the fitted one among them; the
    // family name alone for a family of one part; empty for a name the table lacks.
    static QStringList models(const QString& family)
    {
        static const QList<QPair<const char*, const char*>> lists = {
            {"TVA6xx(D)", "TVA682 TVA685 TVA688"},
            {"TVA64x(D)", "TVA642 TVA649"},
            {"TVA69x", "TVA692 TVA694"},
            {"TVA73x(D)", "TVA732 TVA735 TVA738 TVA749"},
            {"TVA76x", "TVA764 TVA767"},
            {"TVA78x", "TVA782 TVA784 TVA786 TV5518"},
            {"TVA3xx", "TVA310 TVA314 TVA317 TVA329"},
            {"TVA80x", "TVA803 TVA806"},
            {"TVGxxx", "TVG120 TVG126 TVG138"},
            {"TVGx5x", "TVG157 TVG252 TVG258"},
            {"TVI73x", "TVI731_1Q TVI731_2Q TVI731_3Q TVI736_1Q TVI736_2Q TVI736_3Q"},
            {"TVI81x", "TVI812 TVI817_1Q TVI817_2Q TVI817_3Q"},
            {"TVI94x", "TVI942_2Q TVI942_3Q TVI945_2Q TVI945_3Q TVI948_2Q TVI948_3Q"},
            {"TVI460", "TVI460_1R TVI460_2R TVI460_3R"},
            {"TVG37x", "TVG371 TVG374 TVG376 TVG379"},
            {"TVA21x", "TVA213 TVA215 TVA217 TVA218 TVA219"},
            {"TVA6xx(A)", "TVA671 TVA673 TVA676 TVA679"},
            {"TVA73x(A)", "TVA741B TVA741C TVA743B TVA743C"},
            {"TVA746", "TVA746B TVA746C"},
        };
        if (of(family).isEmpty())
            return {};
        for (const auto& list : lists)
            if (family == QLatin1String(list.first))
                return QString::fromLatin1(list.second).split(QLatin1Char(' '));
        return {of(family)};
    }

    // The model fitted for a family name; empty for a name the table lacks.
    static QString of(const QString& family)
    {
        for (const Part& part : all())
            if (family == QLatin1String(part.family))
                return QString::fromLatin1(part.model);
        return QString();
    }
};
