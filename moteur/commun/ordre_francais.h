#pragma once
// French order, as a French dictionary sorts names: letters first compared
// without their accents and case ("Électricité" with the E's, "épicerie"
// before "Luc"), œ and æ as two letters; then the accents, read from the end
// of the word as Canadian French does ("cote" < "côte" < "coté" < "côté");
// then lower case before upper case; last the bytes, so that two different
// texts are never equal. The same rule serves the database's collation and
// every sort done in memory, so a list orders alike wherever it comes from.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace moteur::ordre_francais {

// Negative when `a` comes first, zero only for identical texts, positive
// otherwise. Both are UTF-8; bytes that do not decode count as their value.
int comparer(std::string_view a, std::string_view b);
int comparer_q(const QString& a, const QString& b);

// True when `a` comes strictly before `b`: a comparator for std::sort.
inline bool avant(std::string_view a, std::string_view b) { return comparer(a, b) < 0; }

// The texts in French order.
void trier(std::vector<std::string>& textes);

}  // namespace moteur::ordre_francais
