#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "ColumnVector.h"
#include "EpochPacket.h"
#include "GyroTerms.h"
#include "Matrix3.h"
#include "Quaternion.h"
#include "SquareMatrix.h"
#include "Triad.h"

// The gyroscope fit without a turntable. Across a packet the gyroscope, integrated, has to
// carry the gravity direction of the still period before to the one after (both ways), and
// in a still period its rate along the vertical has to be the earth's. The gravity direction
// in body axes turns with the body against the earth, so the rates it is carried with are the
// gyroscope's less the earth rate in body axes, from reference attitudes that start at the
// data set's heading. The 21-term error model is solved by repeated linear least squares;
// each iteration corrects the triad's samples and composes its increment into the triad's
// bias, matrix and acceleration sensitivity.
class GyroOptimizer
{
public:
    struct EquationBlock
    {
        GyroDesign A{};
        Triad y;
    };

    GyroOptimizer(double dt, double latitude, double longitude, double height, double heading);

    // The packets' gyroscope reference is the triad fitted, their accelerometer reference the
    // merged accelerometer. False when a saturated packet stopped it (earlier iterations stay
    // applied). An exactly singular normal matrix throws singulat_mat_exception.
    bool run(std::vector<EpochPacket>& packets, std::ostream& out, uint64_t max_span);

    void add_packet_equations(const EpochPacket& packet, const Triad& start, const Triad& end, bool forward);
    void add_static_constraint(const EpochPacket& packet);
    void propagate_reference_attitudes(const std::vector<EpochPacket>& packets);
    Triad earth_rate_in_body(const EpochPacket& packet, std::size_t epoch) const;

    const std::vector<double>& objective_values() const { return objective; }

    double dt;
    std::vector<EquationBlock> blocks;
    SquareMatrix<21> N;
    ColumnVector<21> r;
    double latitude, longitude, height, heading;
    uint32_t model = 0;
    bool magnetic_reference = false;
    // The static constraint as three equations, the mean rate less the mean earth rate in body
    // axes, weighed by the packet's duration (the packet equations take the earth rate out
    // either way).
    bool earth_rate_compensation = false;
    bool verbose = false;
    std::vector<Quaternion> reference_attitudes;

private:
    // The increment of the model in use from N and r (terms it does not solve stay 0).
    void solve(double delta[21]) const;
    bool uses_dynamic_equations() const { return model != 4; }
    bool uses_static_equations() const { return model != 2; }

    std::vector<double> objective;
    // Per-step scratch of the packet equations, kept between packets.
    std::vector<Triad> step_rates;
    std::vector<Triad> step_forces;
    std::vector<Triad> step_directions;
    std::vector<Matrix3> step_maps;
};
