// Captures of the article, supplier and expense cards on the demonstration
// company: each card on a stored record that fills most of its rows, and the
// expense card new with its taxes suggested from a total typed the Quebec way,
// at the size it opens with.

#include "commun.h"

#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"

#include "moteur/stockage/migrations_moteur.h"

#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using captures::enregistrer;

// A card at the size it asks for, at least this wide.
QSize taille_fiche(const QWidget& fiche) {
    // Never wider than the screen the captures stand for: with bigger text a
    // row that wraps takes the height it then needs.
    const QSize voulue = fiche.sizeHint();
    const int largeur = std::clamp(voulue.width(), 640, std::max(captures::LARGEUR, fiche.minimumSizeHint().width()));
    const int hauteur = fiche.hasHeightForWidth() ? fiche.heightForWidth(largeur) : voulue.height();
    return {largeur, std::max(hauteur, voulue.height())};
}

// The first id the query gives, or none (a new card is captured then).
std::optional<std::int64_t> premier(moteur::bd::Connexion& conn, const char* sql) {
    return conn.valeur(sql).entier_opt();
}

bool capturer_fiches(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    bool ok = true;
    {
        app::fiches::DialogueArticle d(
            conn, premier(conn, "SELECT id FROM article WHERE type_art='bien' ORDER BY fournisseur_id IS NULL, "
                                "quantite_stock IS NULL, id LIMIT 1"));
        ok = enregistrer(d, dossier / "fiche_article.png", taille_fiche(d)) && ok;
    }
    {
        app::fiches::DialogueFournisseur d(
            conn, premier(conn, "SELECT fournisseur_id FROM depense WHERE fournisseur_id IS NOT NULL "
                                "GROUP BY fournisseur_id ORDER BY COUNT(*) DESC LIMIT 1"));
        ok = enregistrer(d, dossier / "fiche_fournisseur.png", taille_fiche(d)) && ok;
    }
    {
        app::fiches::DialogueDepense d(
            conn, premier(conn, "SELECT id FROM depense WHERE categorie IS NOT NULL AND tps_payee IS NOT NULL "
                                "ORDER BY date_depense DESC LIMIT 1"));
        ok = captures::enregistrer_ouverte(d, dossier / "fiche_depense.png") && ok;
    }
    {
        app::fiches::DialogueDepense d(conn);
        // Typed the Quebec way, then left as the user leaves it: the field
        // reads like the suggested taxes beside it.
        if (auto* montant = d.findChild<QLineEdit*>(QStringLiteral("montant"))) {
            montant->setText(QStringLiteral("114,98"));
            emit montant->editingFinished();
        }
        ok = captures::enregistrer_ouverte(d, dossier / "fiche_depense_nouvelle.png") && ok;
    }
    return ok;
}

const captures::Inscription fiches{{"fiches_achats", captures::Compagnie::demonstration, capturer_fiches}};

}  // namespace
