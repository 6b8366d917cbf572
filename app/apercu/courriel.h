#pragma once
// Handing a message to the user's mail program, from the preview and from
// the invoices tab's reminder: Thunderbird when it is found (its compose text
// as one argument of an argument list), else a mailto: link with the
// attachment's folder opened and the message's text or the attachment on the
// clipboard, and the user told only what really opened. Programs and links
// start through the door of questions.

#ifndef Q_MOC_RUN
#include "moteur/plateforme/courriel.h"
#include "moteur/stockage/bd.h"
#endif

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace app::courriel {

// The way the message left.
enum class Voie { thunderbird, mailto };

// Thunderbird's first candidate that starts; false when none does.
bool essayer_thunderbird(const moteur::plateforme::Message& message);

// What the system really opened for a message that left by a mailto: link.
struct Ouvertures {
    bool courriel = false;  // a mail program took the link
    bool dossier = false;   // the attachment's folder is shown
};

// The mailto: link opened by the system; with an attachment, its folder is
// opened first.
Ouvertures ouvrir_mailto(const moteur::plateforme::Message& message);

// Puts the file on the clipboard both as a file and as its path in plain
// text: a mail program or a file chooser that ignores the one takes the other.
void copier_fichier(const std::filesystem::path& fichier);

// The message as the user pastes it into any mail: "À : " the address (when
// known), "Objet : " the subject, an empty line, then the text whole.
QString texte_a_coller(const moteur::plateforme::Message& message);
// Puts texte_a_coller on the clipboard.
void copier_message(const moteur::plateforme::Message& message);

// What the clipboard holds as the program last put it there, and whether
// the user's last click in the box just put it there.
enum class PressePapiers { rien, fichier, message };
struct Copie {
    PressePapiers tient = PressePapiers::rien;
    bool a_l_instant = false;
};

// The box after a mailto: link: what opened, where the message's text and
// the file are, and what the user can do next.
QString texte_sans_thunderbird(const Ouvertures& ouvertures, const moteur::plateforme::Message& message,
                               const Copie& copie);

// The box once Thunderbird took the message, by whether it has an account
// (unknown: empty); without one it first asks for the user's address.
QString texte_thunderbird_ouvert(std::optional<bool> a_un_compte);

// The three ways in order (desktop automation is not available here), then
// the box that tells the user what to do next. In every way the message's
// text stays at hand: its box copies it (« Copier le message ») as often as
// the user asks, and after a mailto: link no mail program took, it is
// already copied; with an attachment, the box also opens its folder and
// copies its path, until it is closed.
Voie ouvrir_message(QWidget* parent, const moteur::plateforme::Message& message);

// Writes the PDF at the given path; true only when it was written and
// checked (a writer that fails has told the user why).
using EcrirePdf = std::function<bool(const std::filesystem::path&)>;

// A document's e-mail: its PDF in the invoices folder, the client's address,
// the given subject and body or the default ones, then ouvrir_message. Stops
// without a message of its own when the PDF could not be written. Nothing
// when it stopped.
std::optional<Voie> envoyer_document(QWidget* parent, moteur::bd::Connexion& conn, std::int64_t facture_id,
                                     const std::string& nom_type, const std::optional<std::string>& numero,
                                     const std::optional<QString>& sujet, const std::optional<QString>& corps,
                                     const EcrirePdf& ecrire_pdf);

}  // namespace app::courriel
