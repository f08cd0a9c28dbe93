#pragma once

#include "sandbox/QueryString.h"

#include <string>
#include <vector>

// Argument reading shared by the method answers; each raises GatewayError (40 missing, 41
// invalid) naming the parameter.

// The value, which must not be empty.
std::string RequiredValue(const QueryParams &params, const std::string &name);

// The names of the "fields" parameter, in order, empty items and repeats left out.
std::vector<std::string> RequiredFields(const QueryParams &params);

// A comma list of decimal ids; empty items left out.
std::vector<long long> IdList(const QueryParams &params, const std::string &name);

// A comma list of texts in order of first appearance, empty items and repeats left out.
std::vector<std::string> DistinctList(const std::string &text);

// Whether a field list names this field.
bool Asks(const std::vector<std::string> &fields, const std::string &name);
