/*
 * Holds the table that ties a reported family name to its sensor class, type code and sample
 * decoder, and answers lookups in it. Creation goes by name: create() finds the row and calls its
 * maker, which builds the class with or without the model name. Once an object exists, its type
 * code leads back to the same row through of_type(), and from there to the decoder. The table is
 * constant and lives as long as the program, so the row pointers handed out stay valid and are not
 * owned by the caller.
 */
#include "SensorCatalogue.h"

#include "QPayload.h"
#include "QPayload_TVA21x.h"
#include "QPayload_TVA3xx.h"
#include "QPayload_TVA64xD.h"
#include "QPayload_TVA652.h"
#include "QPayload_TVA655.h"
#include "QPayload_TVA69x.h"
#include "QPayload_TVA6xxA.h"
#include "QPayload_TVA6xxD.h"
#include "QPayload_TVA720.h"
#include "QPayload_TVA73xA.h"
#include "QPayload_TVA73xD.h"
#include "QPayload_TVA746.h"
#include "QPayload_TVA76x.h"
#include "QPayload_TVA770.h"
#include "QPayload_TVA78x.h"
#include "QPayload_TVA80x.h"
#include "QPayload_TVG37x.h"
#include "QPayload_TVGx5x.h"
#include "QPayload_TVGxxx.h"
#include "QPayload_TVI208.h"
#include "QPayload_TVI460.h"
#include "QPayload_TVI73x.h"
#include "QPayload_TVI81x.h"
#include "QPayload_TVI94x.h"
#include "QPayload_TVR410.h"
#include "QSensors.h"
#include "TVA21x_c.h"
#include "TVA3xx_c.h"
#include "TVA64xD_c.h"
#include "TVA652_c.h"
#include "TVA655_c.h"
#include "TVA69x_c.h"
#include "TVA6xxA_c.h"
#include "TVA6xxD_c.h"
#include "TVA720_c.h"
#include "TVA73xA_c.h"
#include "TVA73xD_c.h"
#include "TVA746_c.h"
#include "TVA76x_c.h"
#include "TVA770_c.h"
#include "TVA78x_c.h"
#include "TVA80x_c.h"
#include "TVG37x_c.h"
#include "TVGx5x_c.h"
#include "TVGxxx_c.h"
#include "TVI208_c.h"
#include "TVI460_c.h"
#include "TVI73x_c.h"
#include "TVI81x_c.h"
#include "TVI94x_c.h"
#include "TVR410_c.h"

#include <new>
#include <type_traits>

namespace {

template <typename Family>
std::unique_ptr<QSensors> build(const QString& model)
{
    // The constructor itself decides whether the model is passed on, and the branch that does not
    // fit is not compiled, so one template serves both kinds of class. The takes_model column does
    // not steer this choice; it only decides whether create() hands over the real name or an empty
    // one.
    if constexpr (std::is_constructible_v<Family, const QString&>)
        return std::make_unique<Family>(model);
    else
        return std::make_unique<Family>();
}

// Ownership depends on place: a heap decoder is released with delete, but one built in the
// caller's buffer must have its destructor called explicitly and must never be deleted.
template <typename Decoder, typename... Args>
QPayload* build_decoder(void* place, const Args&... args)
{
    // A decoder that outgrows the 4096 bytes of decoder_storage, or needs stricter alignment than
    // max_align_t, stops the build here instead of writing past the caller's buffer at run time.
    static_assert(sizeof(Decoder) <= SensorCatalogue::decoder_storage &&
                  alignof(Decoder) <= alignof(std::max_align_t));
    return place ? new (place) Decoder(args...) : new Decoder(args...);
}

// The IMU decoders take the data bits, the TVI73x one the model code as well.
template <typename Decoder>
QPayload* decoder(void* place, const std::vector<uint8_t>& payload, int type, uint8_t data_bits, int model_code)
{
    // The longest argument list is tried first, so a decoder that accepts the model code gets it
    // even if it could also be built without. Note the order: constructors take data_bits before
    // type, while this function receives type first. Both are integers, so the compiler would not
    // report a swap.
    if constexpr (std::is_constructible_v<Decoder, const std::vector<uint8_t>&, uint8_t, int, int>)
        return build_decoder<Decoder>(place, payload, data_bits, type, model_code);
    else if constexpr (std::is_constructible_v<Decoder, const std::vector<uint8_t>&, uint8_t, int>)
        return build_decoder<Decoder>(place, payload, data_bits, type);
    else
        return build_decoder<Decoder>(place, payload, type);
}

// Short words for the flag columns of the table. In its rows with 64-sample blocks the longest
// payload is 11 bytes plus 256 for each channel, temperature included: three axes give 11 + 3 *
// 256 = 779, and three axes with temperature give 11 + 4 * 256 = 1035.
constexpr bool yes = true;
constexpr bool no = false;

// One row per family, in the order the names are compared. A family whose class comes later
// has a null maker; adding the class means naming it in the maker column (and its include).
// clang-format off
const std::array<SensorCatalogue::Entry, SensorCatalogue::family_count> families = {{
    // names                           class         model  type  own-type model  decoder                     block longest  regs  accel gyro  ang   int   temp adc  rate drate default  maker  parts
    {{"TVA6xx(D)", nullptr},          "TVA6xxD_c",  yes,    2,   nullptr,  0, decoder<QPayload_TVA6xxD>,  1,    17,  yes, 0x07, 0,    0,    0x03, no,  no,  yes, no,   800,  build<TVA6xxD_c>, "TVA682 TVA685 TVA688"},
    {{"TVA720", nullptr},             "TVA720_c",   yes,    6,   nullptr,  0, decoder<QPayload_TVA720>,   1,    17,  yes, 0x07, 0,    0,    0x03, no,  no,  yes, no,   800,  build<TVA720_c>, nullptr},
    {{"TVA64x(D)", "TVA647"},         "TVA64xD_c",  yes,    3,   "TVA647", 4, decoder<QPayload_TVA64xD>,  1,    17,  yes, 0x07, 0,    0,    0x03, no,  no,  yes, no,   800,  build<TVA64xD_c>, "TVA642 TVA647 TVA649"},
    {{"TVA69x", nullptr},             "TVA69x_c",   yes,    5,   nullptr,  0, decoder<QPayload_TVA69x>,   1,    17,  yes, 0x07, 0,    0,    0x03, no,  no,  yes, no,   800,  build<TVA69x_c>, "TVA692 TVA694"},
    {{"TVA73x(D)", nullptr},          "TVA73xD_c",  yes,    7,   nullptr,  0, decoder<QPayload_TVA73xD>,  1,    22,  yes, 0x07, 0,    0,    0x07, yes, no,  yes, yes, 1000,  build<TVA73xD_c>, "TVA732 TVA735 TVA738 TVA749"},
    {{"TVA76x", nullptr},             "TVA76x_c",   yes,    8,   nullptr,  0, decoder<QPayload_TVA76x>,   1,    19,  yes, 0x07, 0,    0,    0x03, yes, no,  yes, no,   400,  build<TVA76x_c>, "TVA764 TVA767"},
    {{"TVA78x", nullptr},             "TVA78x_c",   yes,    9,   nullptr,  0, decoder<QPayload_TVA78x>,   1,    17,  yes, 0x07, 0,    0,    0x03, no,  no,  yes, no,   800,  build<TVA78x_c>, "TVA782 TVA784 TVA786 TV5518"},
    {{"TVR410", nullptr},             "TVR410_c",   no,    10,   nullptr,  0, decoder<QPayload_TVR410>,   1,    17,  yes, 0,    0,    0x07, 0x03, no,  no,  yes, no,   800,  build<TVR410_c>, nullptr},
    {{"TVA770", nullptr},             "TVA770_c",   yes,   11,   nullptr,  0, decoder<QPayload_TVA770>,   1,    21,  yes, 0x07, 0,    0,    0x03, yes, yes, yes, no,   400,  build<TVA770_c>, nullptr},
    {{"TVA3xx", nullptr},             "TVA3xx_c",   no,    24,   nullptr,  0, decoder<QPayload_TVA3xx>,   1,    19,  yes, 0x07, 0,    0,    0,    yes, no,  yes, no,  1000,  build<TVA3xx_c>, "TVA310 TVA314 TVA317 TVA329"},
    {{"TVA655", nullptr},             "TVA655_c",   yes,   15,   nullptr,  0, decoder<QPayload_TVA655>,  60,   371,  yes, 0x07, 0,    0,    0,    no,  no,  no,  yes,  750,  build<TVA655_c>, nullptr},
    {{"TVA80x", nullptr},             "TVA80x_c",   yes,   16,   nullptr,  0, decoder<QPayload_TVA80x>,  60,   491,  yes, 0x07, 0,    0,    0x03, yes, no,  yes, yes, 1000,  build<TVA80x_c>, "TVA803 TVA806"},
    {{"TVGxxx", nullptr},             "TVGxxx_c",   yes,   12,   nullptr,  0, decoder<QPayload_TVGxxx>,   1,    15,  yes, 0,    0x01, 0,    0,    yes, no,  yes, no,   500,  build<TVGxxx_c>, "TVG120 TVG126 TVG138"},
    {{"TVGx5x", nullptr},             "TVGx5x_c",   yes,   13,   nullptr,  0, decoder<QPayload_TVGx5x>,   1,    17,  yes, 0,    0x03, 0,    0,    yes, no,  yes, no,  1000,  build<TVGx5x_c>, "TVG157 TVG252 TVG258"},
    {{"TVI73x", nullptr},             "TVI73x_c",   yes,   20,   nullptr,  0, decoder<QPayload_TVI73x>,   1,    37,  yes, 0x07, 0x07, 0,    0x01, yes, no,  no,  yes, 1000,  build<TVI73x_c>, "TVI731_1Q TVI731_2Q TVI731_3Q TVI736_1Q TVI736_2Q TVI736_3Q"},
    {{"TVI81x", nullptr},             "TVI81x_c",   yes,   21,   nullptr,  0, decoder<QPayload_TVI81x>,   1,    37,  yes, 0x07, 0x07, 0,    0x01, yes, no,  no,  yes, 1000,  build<TVI81x_c>, "TVI812 TVI817_1Q TVI817_2Q TVI817_3Q"},
    {{"TVI94x", nullptr},             "TVI94x_c",   yes,   23,   nullptr,  0, decoder<QPayload_TVI94x>,   1,    37,  yes, 0x07, 0x07, 0,    0x03, yes, no,  no,  yes, 1000,  build<TVI94x_c>, "TVI942_2Q TVI942_3Q TVI945_2Q TVI945_3Q TVI948_2Q TVI948_3Q"},
    {{"TVI460", nullptr},             "TVI460_c",   yes,   22,   nullptr,  0, decoder<QPayload_TVI460>,   1,    37,  yes, 0x07, 0x07, 0,    0x01, yes, no,  no,  yes, 1000,  build<TVI460_c>, "TVI460_1R TVI460_2R TVI460_3R"},
    {{"TVG37x", nullptr},             "TVG37x_c",   yes,   27,   nullptr,  0, decoder<QPayload_TVG37x>,  64,   523,  no,  0,    0x01, 0,    0,    yes, no,  yes, no,  1000,  build<TVG37x_c>, "TVG371 TVG374 TVG376 TVG379"},
    {{"TVA21x", nullptr},             "TVA21x_c",   yes,   28,   nullptr,  0, decoder<QPayload_TVA21x>,  64,   267,  no,  0x01, 0,    0,    0x01, no,  no,  yes, no,  1000,  build<TVA21x_c>, "TVA213 TVA215 TVA217 TVA218 TVA219"},
    {{"TVI208", nullptr},             "TVI208_c",   yes,   29,   nullptr,  0, decoder<QPayload_TVI208>,  64,   267,  no,  0x01, 0,    0,    0,    no,  no,  yes, no,  1000,  build<TVI208_c>, nullptr},
    {{"TVA6xx(A)", nullptr},          "TVA6xxA_c",  yes,   31,   nullptr,  0, decoder<QPayload_TVA6xxA>, 64,   779,  no,  0x07, 0,    0,    0,    no,  no,  yes, no,  1000,  build<TVA6xxA_c>, "TVA671 TVA673 TVA676 TVA679"},
    {{"TVA652", nullptr},             "TVA652_c",   no,    32,   nullptr,  0, decoder<QPayload_TVA652>,  64,   779,  no,  0x07, 0,    0,    0,    no,  no,  yes, no,  1000,  build<TVA652_c>, nullptr},
    {{"TVA73x(A)", nullptr},          "TVA73xA_c",  yes,   30,   nullptr,  0, decoder<QPayload_TVA73xA>, 64,  1035,  no,  0x07, 0,    0,    0,    yes, no,  yes, no,  1000,  build<TVA73xA_c>, "TVA741B TVA741C TVA743B TVA743C"},
    {{"TVA746", nullptr},             "TVA746_c",   yes,   33,   nullptr,  0, decoder<QPayload_TVA746>,  64,  1035,  no,  0x07, 0,    0,    0,    yes, no,  yes, no,  1000,  build<TVA746_c>, "TVA746B TVA746C"},
}};
// clang-format on

}  // namespace

bool SensorCatalogue::Entry::has_name(const QString& family) const
{
    // The null test skips the unused second name. Only the TVA64x(D) row has one, so a report of
    // either "TVA64x(D)" or "TVA647" leads to it.
    for (const char* name : names)
        if (name && family == QLatin1String(name))
            return true;
    return false;
}

QStringList SensorCatalogue::Entry::part_names() const
{
    // The split is at every single blank and keeps empty pieces, so a doubled blank in the parts
    // column would add an empty part name.
    return parts ? QString::fromLatin1(parts).split(QLatin1Char(' ')) : QStringList();
}

bool SensorCatalogue::Entry::knows_part(const QString& model) const
{
    // The null test has to come first: part_names() gives an empty list for such a family, and
    // contains() would then reject every model.
    return !parts || part_names().contains(model);
}

int SensorCatalogue::Entry::type_for(const QString& model) const
{
    // For the TVA64x(D) row, model "TVA647" gives 4 and any other model gives 3. In the other rows
    // model_type is just a filler 0, which the null test keeps from being returned.
    return model_with_own_type && model == QLatin1String(model_with_own_type) ? model_type : type;
}

const std::array<SensorCatalogue::Entry, SensorCatalogue::family_count>& SensorCatalogue::entries()
{
    return families;
}

const SensorCatalogue::Entry* SensorCatalogue::find(const QString& family)
{
    for (const Entry& entry : families)
        if (entry.has_name(family))
            return &entry;
    return nullptr;
}

std::unique_ptr<QSensors> SensorCatalogue::create(const QString& family, const QString& model)
{
    const Entry* entry = find(family);
    // Null stands for both an unknown family and a row without a maker, so callers that must tell
    // the two apart need find() and can_build().
    if (!entry || !entry->can_build())
        return nullptr;
    return entry->make(entry->takes_model ? model : QString());
}

const SensorCatalogue::Entry* SensorCatalogue::of_type(int type)
{
    // The index by type code is built once, on the first call. Codes without a row, such as 0 or
    // 14, stay null. Filling does not check bounds, so a new type code must be below 64, and it
    // must be unique, because a later row would replace an earlier one in its slot.
    static const auto by_type = [] {
        std::array<const Entry*, 64> table{};
        for (const Entry& entry : families) {
            table[std::size_t(entry.type)] = &entry;
            // The second code points to the same row, so types 3 and 4 both give the TVA64x(D)
            // entry.
            if (entry.model_with_own_type)
                table[std::size_t(entry.model_type)] = &entry;
        }
        return table;
    }();
    return type >= 0 && std::size_t(type) < by_type.size() ? by_type[std::size_t(type)] : nullptr;
}

bool SensorCatalogue::is_analog(int type)
{
    // A type without a row counts as not analog: 28 gives true, while 2 and the unused 0 both give
    // false.
    const Entry* entry = of_type(type);
    return entry && entry->analog();
}

int SensorCatalogue::register_width(int type)
{
    // This range is separate from the table: a new family with 16-bit registers and a code outside
    // 20 to 24 would get 8 until the test is extended. Analog types also give 8, although they
    // have no register map.
    return type >= 20 && type <= 24 ? 16 : 8;
}
