#pragma once

#include "QSensors.h"

// TVGxxx single-axis digital gyroscopes TVG120, TVG126 and TVG138 (one +-400 deg/s range).
class TVGxxx_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVGxxx_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
};
