// Test names for the rows of a parameterised test, from each row's label.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace kelvarotest {

// The row's label with every character but letters and digits as '_'.
template <typename Row>
std::string nameOfRow(const testing::TestParamInfo<Row> &info) {
    std::string name;
    for (const char c : std::string_view(info.param.label))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace kelvarotest
