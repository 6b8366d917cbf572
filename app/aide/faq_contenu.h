#pragma once
// The frequently asked questions, as data: one list for the application's
// window, the web page and the plain-text FAQ.txt. Nothing here uses the
// graphical toolkit, so a publishing tool can use it as it is.

#include <string>
#include <utility>
#include <vector>

namespace app::faq_contenu {

// The maker's domain (shown as link text) and support address for custom work.
inline constexpr char DOMAINE[] = "varnel-technologie.ca";
inline constexpr char COURRIEL_SOUTIEN[] = "soutien@varnel-technologie.ca";

// (question, answer), plain text; the position is the display order.
using Paire = std::pair<std::string, std::string>;
extern const std::vector<Paire> FAQ;

// Copies of the list, for the FAQ window and for the web page.
std::vector<Paire> pour_app();
std::vector<Paire> pour_site();
// The whole FAQ as plain text under `titre` (UTF-8, line feeds).
std::string en_texte(const std::string& titre);

}  // namespace app::faq_contenu
