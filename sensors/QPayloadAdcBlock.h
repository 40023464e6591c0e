#pragma once

#include "QPayload.h"

// The decoder of an analog family: its block of 64-sample ADC channels (Block: the channels,
// their setters and rows) read after the header. Block gives block_size, decode(), scale(),
// view() and rows(), and calibration_rows() where it has a calibration layout.
//
// No Q_OBJECT of its own, so that each family class stays a direct meta-object child of
// QPayload.
template <typename Block>
class QPayloadAdcBlock : public QPayload, public Block
{
public:
    void apply_scales(const Scales& scales) override { Block::scale(scales); }

    Samples sample_view() const override
    {
        Samples view;
        Block::view(view);
        return view;
    }

    void append_csv(QByteArray& out, char separator, char row_end) const override
    {
        Block::rows(out, separator, row_end);
    }

    void append_calibration_csv(QByteArray& out, char separator, char row_end) const override
    {
        if constexpr (Block::has_calibration_rows)
            Block::calibration_rows(out, separator, row_end);
        else
            QPayload::append_calibration_csv(out, separator, row_end);
    }

    bool has_calibration_row() const override { return Block::has_calibration_rows; }

protected:
    QPayloadAdcBlock(const std::vector<uint8_t>& payload, int type)
        : QPayload(payload, type)
    {
        if (claim(payload, Block::block_size))
            Block::decode(payload, cursor, time, sample_rate);
    }
};
