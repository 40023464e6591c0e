#pragma once

#include "QSensors.h"

// TVA78x high-g digital accelerometers TVA782, TVA784, TVA786 and TV5518 (one fixed range).
class TVA78x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA78x_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
