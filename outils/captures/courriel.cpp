// Captures of what the user is told when a document leaves without
// Thunderbird, for each thing the system may or may not have opened (the
// mail program, the PDF's folder), and of the warning for a print job the
// print system refused.

#include "boites.h"

#include "app/apercu/courriel.h"
#include "app/commun/impression.h"

#include "moteur/stockage/chemins.h"

#include <QMessageBox>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

int fermer(const app::Boite& b) { return b.bouton_echappement(); }

// The system answers as told; Thunderbird is never started.
class SansThunderbird : public captures::BoitesCapturees {
public:
    SansThunderbird(std::vector<fs::path> fichiers, Reponse reponse, bool courriel, bool dossier)
        : BoitesCapturees(std::move(fichiers), std::move(reponse)), courriel_(courriel), dossier_(dossier) {}
    bool ouvrir_url(const QUrl& url) override { return url.scheme() == QLatin1String("mailto") ? courriel_ : dossier_; }
    bool lancer_programme(const QString&, const QStringList&) override { return false; }

private:
    bool courriel_;
    bool dossier_;
};

bool capturer_courriel(const fs::path& dossier) {
    moteur::plateforme::Message message;
    message.destinataire = "comptes@boulangerie-soleil.ca";
    message.sujet = "Facture 2025-007 — Plomberie Rivard";
    message.corps = "Bonjour,\n\nVous trouverez votre facture 2025-007 en pièce jointe.\n\nMerci!";
    message.piece_jointe = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    const struct {
        const char* nom;
        bool courriel, dossier;
    } cas[] = {{"courriel_mailto_sans_dossier.png", true, false}, {"courriel_rien_ouvert.png", false, false}};
    bool ok = true;
    for (const auto& k : cas) {
        SansThunderbird boites({dossier / k.nom}, fermer, k.courriel, k.dossier);
        app::courriel::ouvrir_message(nullptr, message);
        ok = boites.ok() && ok;
    }
    // The box again once the user has copied the path.
    int boites_vues = 0;
    const auto copier_puis_fermer = [&](const app::Boite& b) {
        return boites_vues++ == 0 ? b.position(QStringLiteral("&Copier le chemin du PDF")) : fermer(b);
    };
    SansThunderbird copie({dossier / "courriel_mailto_tout_ouvert.png", dossier / "courriel_chemin_copie.png"},
                          copier_puis_fermer, true, true);
    app::courriel::ouvrir_message(nullptr, message);
    ok = copie.ok() && ok;
    // With no mail program: the message's text ready to paste, then the
    // path copied, then the text again.
    int vues = 0;
    const auto chemin_puis_message = [&](const app::Boite& b) {
        ++vues;
        if (vues == 1) return b.position(QStringLiteral("&Copier le chemin du PDF"));
        return vues == 2 ? b.position(QStringLiteral("Copier le &message")) : fermer(b);
    };
    SansThunderbird message_copie({dossier / "courriel_sans_programme.png", dossier / "courriel_sans_programme_chemin.png",
                                   dossier / "courriel_message_copie.png"},
                                  chemin_puis_message, false, true);
    app::courriel::ouvrir_message(nullptr, message);
    return message_copie.ok() && ok;
}

bool capturer_impression_refusee(const fs::path& dossier) {
    captures::BoitesCapturees boites({dossier / "impression_refusee.png"}, fermer);
    moteur::plateforme::impression::Constat refus{moteur::plateforme::impression::Issue::file_fermee,
                                                 "Bac à papier retiré"};
    app::avertissement(nullptr, QStringLiteral("Imprimer"), app::texte_impression_refusee(refus, "Bureau"));
    return boites.ok();
}

const captures::Inscription courriel{{"courriel_sans_thunderbird", captures::Compagnie::demonstration, capturer_courriel}};
const captures::Inscription impression{{"impression_refusee", captures::Compagnie::neuve, capturer_impression_refusee}};

}  // namespace
