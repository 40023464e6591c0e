#pragma once

#include <QList>
#include <QString>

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

    // The model fitted for a family name; empty for a name the table lacks.
    static QString of(const QString& family)
    {
        for (const Part& part : all())
            if (family == QLatin1String(part.family))
                return QString::fromLatin1(part.model);
        return QString();
    }
};
