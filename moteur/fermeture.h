#pragma once
// Fiscal years: the year end setting and the reminders' lead time.

#include "bd.h"

#include <string>

namespace moteur::fermeture {

inline constexpr char CLE_FIN_ANNEE[] = "fin_annee_mmjj";
inline constexpr char CLE_RAPPEL_AVANT[] = "rappel_avant_jours";
inline constexpr char CLE_VU_APRES[] = "rappel_fin_annee_vu";

// The configured fiscal year end "MM-DD", "12-31" when absent; not validated.
std::string fin_annee_mmjj(bd::Connexion& conn);
// Days before the year end when reminders start (0: none); 30 when absent.
int rappel_avant_jours(bd::Connexion& conn);

}  // namespace moteur::fermeture
