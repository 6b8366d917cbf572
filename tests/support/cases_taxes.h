#pragma once
// A box of a client card's strip of taxes (`exo_taxes`, `taxes_hors`), by
// its tax code; a failure and none when the strip has no such box.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <string>
#include <utility>
#include <vector>

namespace test {

inline QCheckBox* case_taxe(const std::vector<std::pair<std::string, QCheckBox*>>& boites, const std::string& code) {
    for (const auto& [c, b] : boites) {
        if (c == code) return b;
    }
    ADD_FAILURE() << "pas de case " << code;
    return nullptr;
}

}  // namespace test
