#pragma once

#include <exception>

// The one failure of the matrix inverse: an exactly zero pivot.
class singulat_mat_exception : public std::exception
{
public:
    ~singulat_mat_exception() override = default;
    const char* what() const noexcept override { return "Matrix is singular"; }
};
