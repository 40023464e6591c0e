#pragma once

#include "QPayload.h"

// A one-sample block around an accel triad x, y, z: its raw codes (of type Raw), their scaled
// values and its data and calibration rows, which also carry the temperature and the gyro
// triad of the blocks that have them. The family decoders derive from it and read the block.
//
// It has no Q_OBJECT of its own, so that each family class stays a direct meta-object child of
// QPayload.
template <typename Raw>
class QPayloadAccelTriad : public QPayload
{
public:
    void scale_accel(double scale);

    void append_csv(QByteArray& out, char separator, char row_end) const override;
    void append_calibration_csv(QByteArray& out, char separator, char row_end) const override;
    bool has_calibration_row() const override;
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    Raw raw_accel[3] = {};
    double accel[3] = {};

protected:
    QPayloadAccelTriad(const std::vector<uint8_t>& payload, int type);

    // What the rows carry besides the accel triad; null where the block has none.
    virtual const double* row_temperature() const;
    virtual const double* row_gyro() const;
};

extern template class QPayloadAccelTriad<int16_t>;
extern template class QPayloadAccelTriad<int32_t>;
