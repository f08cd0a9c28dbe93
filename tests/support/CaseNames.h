#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {

// The cases of a table test are shown by their `name`: in the test names, with ByName as the
// name generator of INSTANTIATE_TEST_SUITE_P, and where GoogleTest prints the parameter, with
// PrintTo, which a test file brings in beside its cases (`using CaseNames::PrintTo;`) so that
// GoogleTest finds it there.
namespace CaseNames {

// A case with a name that can be written to a stream.
template <class Case>
concept Named = requires(const Case &testCase, std::ostream &out)
{
    out << testCase.name;
};

template <Named Case>
void PrintTo(const Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

struct ByName
{
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace CaseNames

} // namespace velmora
