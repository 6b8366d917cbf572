#pragma once
// The caption at the top of the tours' bubble: where the user stands in the
// lesson, and in the full tour which block is on show.

#include "scenarios.h"

#include <QString>

#include <map>

namespace app::formation {

// `cle` is the running lesson, `etapes` its steps and `i` the step on show
// (0 <= i < etapes.size()).
QString ou_suis_je(const QString& cle, const ListeEtapes& etapes, int i);

// The same, with the blocks' lengths read from `catalogue` instead of the
// program's lessons.
QString ou_suis_je(const QString& cle, const ListeEtapes& etapes, int i,
                   const std::map<QString, ListeEtapes>& catalogue);

}  // namespace app::formation
