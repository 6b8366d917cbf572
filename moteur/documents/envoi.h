#pragma once
// What a document's e-mail carries: the PDF's place in the invoices folder,
// the client's address, and the default subject and body. Reads only.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace moteur::envoi {

// The document's number as its names show it; a draft has none yet.
std::string numero_affiche(const std::optional<std::string>& numero);

// The document's PDF name in the visible invoices folder (created when
// missing): the same document always gets the same file, and no number can
// move it to another folder. Without a number it is a draft's.
std::filesystem::path chemin_pdf(const std::string& nom_type, const std::optional<std::string>& numero);

// The client's active principal address; empty when it has none.
std::string destinataire(bd::Connexion& conn, std::int64_t facture_id);

// "[DÉMO — ]<type> <number> — <trade name, else legal name>".
std::string sujet_defaut(bd::Connexion& conn, const std::string& nom_type, const std::optional<std::string>& numero);

// The five-line greeting naming the document in lower case.
std::string corps_defaut(const std::string& nom_type, const std::optional<std::string>& numero);

}  // namespace moteur::envoi
