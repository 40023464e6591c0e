#pragma once

#include "QSensors.h"

// TVA3xx digital accelerometers TVA310, TVA314, TVA317 and TVA329: one +-14.2 g range,
// 16-bit registers; the parts differ in their axes and temperature output.
class TVA3xx_c : public QSensors
{
    Q_OBJECT

public:
    TVA3xx_c();

    void select_model(const QString& family, const QString& model) override;
    void apply_self_test(int code, uint8_t pins) override;
};
