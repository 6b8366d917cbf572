/*
 * Builds company bases as earlier programs would have left them, for tests that then bring them up
 * to date. The schema is raised by running the real migration scripts up to a chosen number, and
 * the rows are then written in plain SQL, without the engine's own saving functions. The version
 * reached is kept and steers each later insert: a column is named only when the schema at that
 * version has it. So the schema comes first, then the rows, and climbing further between two
 * writes changes which columns the next ones fill. Each writer commits before it returns, so
 * another connection can read its rows.
 */
#include "base_ecrite.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/stockage/migrations_moteur.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace test::ancienne {

namespace fs = std::filesystem;
namespace bd = moteur::bd;

namespace {

// The first script of the program of today: the programs before it ended
// with the scripts below it.
constexpr int PREMIER_D_AUJOURD_HUI = 22;
// The script whose step an earlier program did not run: the one that reads
// the clients' addresses came with the program of today.
const QString ETAPE_D_AUJOURD_HUI = QStringLiteral("016_province_client.sql");

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Joins the codes with commas and no spaces. The set sorts them and drops duplicates, so TVQ and
// TPS given in any order become "TPS,TVQ"; an empty set gives an empty text.
std::string codes(const std::set<std::string>& c) {
    std::string r;
    for (const std::string& code : c) r += (r.empty() ? "" : ",") + code;
    return r;
}

}  // namespace

// The versions a test can start from, read from the script folder so that the list follows it. The
// number is the first three characters of the file name: "021_x.sql" gives 21 and is kept,
// "022_x.sql" is left out.
std::vector<int> versions() {
    std::vector<int> r;
    for (const QString& nom :
         QDir(moteur::migrations_moteur::DOSSIER_MIGRATIONS).entryList({QStringLiteral("*.sql")})) {
        const int n = nom.left(3).toInt();
        if (n < PREMIER_D_AUJOURD_HUI) r.push_back(n);
    }
    return r;
}

// Opens the base at `chemin` and brings it to `version` at once, so no writer can run before there
// is a schema. `travail` receives the copied scripts and the migrations' own copies.
Base::Base(const fs::path& chemin, const fs::path& travail, int version)
    : travail_(travail), conn_(bd::connexion(chemin)) {
    // A test's own writing: what the earlier program wrote, not how safely.
    conn_.script("PRAGMA synchronous = OFF");
    appliquer(version);
}

// Migrates through a folder holding just the scripts numbered up to `jusqua`, so the engine finds
// nothing later to run. Scripts already applied are copied again when the base climbs, since the
// folder is built from the first one each time.
void Base::appliquer(int jusqua) {
    const QDir source(moteur::migrations_moteur::DOSSIER_MIGRATIONS);
    // One folder per target version. QFile::copy does not overwrite, so asking for the same
    // version twice under the same `travail` fails the check on the copy.
    const fs::path dossier = travail_ / ("scripts_" + std::to_string(jusqua));
    fs::create_directories(dossier);
    for (const QString& nom : source.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        // The new name keeps the number in front: "016_province_client.sql" becomes
        // "016_avant_province_client.sql" and still counts as 16. From version 22 on, the script
        // keeps its own name.
        if (nom.left(3).toInt() > jusqua) continue;
        // Under another name, the step of today does not run with it.
        const QString copie = jusqua < PREMIER_D_AUJOURD_HUI && nom == ETAPE_D_AUJOURD_HUI
                                  ? nom.left(4) + QStringLiteral("avant_") + nom.mid(4)
                                  : nom;
        EXPECT_TRUE(QFile::copy(source.filePath(nom), q(dossier / copie.toStdString())));
    }
    moteur::migrations_moteur::appliquer_migrations(conn_, q(dossier), travail_ / "copies");
    // Read back from the base rather than taken from `jusqua`, so the writers follow the schema
    // really there even when the check below fails.
    version_ = moteur::migrations_moteur::version_schema(conn_);
    EXPECT_EQ(version_, jusqua);
}

void Base::monter(int version) { appliquer(version); }

// The registration numbers here are the same ones document() freezes on its invoices; change them
// together. `inscription` is the effective date of the single regime row.
void Base::entreprise(const std::string& adresse, const std::string& inscription) {
    conn_.executer(
        "INSERT INTO emetteur (nom_legal, adresse, regime, no_tps, no_tvq, conditions_paiement, langue_defaut) "
        "VALUES ('Atelier Ancien inc.', ?, 'inscrit', '123456789 RT0001', '1234567890 TQ0001', 'Net 30', 'fr')",
        {adresse});
    conn_.executer(
        "INSERT INTO regime_historique (date_effet, regime, no_tps, no_tvq, note) "
        "VALUES (?, 'inscrit', '123456789 RT0001', '1234567890 TQ0001', 'Configuration du départ')",
        {inscription});
    conn_.executer("INSERT INTO cluf (version, texte) VALUES (?, 'Licence')",
                   {std::string(moteur::premier_demarrage::VERSION_CLUF)});
    conn_.executer("INSERT INTO acceptation_cluf (version_cluf, nom_saisi) VALUES (?, 'Ancien')",
                   {std::string(moteur::premier_demarrage::VERSION_CLUF)});
    conn_.commit();
}

std::int64_t Base::taxe(const std::string& code, const std::string& nom, int ordre) {
    const std::int64_t id =
        conn_.executer("INSERT INTO taxe (code, nom, ordre) VALUES (?,?,?)", {code, nom, ordre}).dernier_id;
    conn_.commit();
    return id;
}

// The tax is found by its code through INSERT ... SELECT: with an unknown code no row is written
// and nothing fails, so taxe() must come first.
void Base::taux(const std::string& code, const std::string& taux, const std::string& debut,
                const std::optional<std::string>& fin, const std::string& province) {
    // Below version 21 a given province is dropped and the rate is written without one.
    const bool par_province = version_ >= 21 && !province.empty();
    conn_.executer(
        std::string("INSERT INTO taux_taxe (taxe_id, taux, base, date_debut, date_fin") +
            (par_province ? ", province" : "") + ") SELECT id, ?, 'sous_total', ?, ?" + (par_province ? ", ?" : "") +
            " FROM taxe WHERE code=?",
        par_province ? bd::Parametres{taux, debut, fin, province, code} : bd::Parametres{taux, debut, fin, code});
    conn_.commit();
}

std::int64_t Base::client(const std::string& nom, const std::string& adresse, const std::string& province, bool exonere,
                          const std::string& motif) {
    // `nom` fills both the name and the company. An empty reason or province is passed as a
    // default value instead of an empty text.
    const bool lieu = version_ >= 16;
    const std::int64_t id =
        conn_
            .executer(std::string("INSERT INTO client (nom, compagnie, type_cli, adresse, langue, exonere, "
                                  "motif_exoneration") +
                          (lieu ? ", province" : "") + ") VALUES (?, ?, 'entreprise', ?, 'fr', ?, ?" +
                          (lieu ? ", ?" : "") + ")",
                      lieu ? bd::Parametres{nom, nom, adresse, exonere ? 1 : 0,
                                            motif.empty() ? bd::Valeur() : bd::Valeur(motif),
                                            province.empty() ? bd::Valeur() : bd::Valeur(province)}
                           : bd::Parametres{nom, nom, adresse, exonere ? 1 : 0,
                                            motif.empty() ? bd::Valeur() : bd::Valeur(motif)})
            .dernier_id;
    conn_.commit();
    return id;
}

void Base::demenager(std::int64_t client, const std::string& province, const std::set<std::string>& non_applicables) {
    // This check doesn't stop the method: below 16 the UPDATE still runs, on a column the schema
    // lacks.
    EXPECT_GE(version_, 16);
    conn_.executer("UPDATE client SET province=? WHERE id=?", {province, client});
    // Only the rows of the former province's kind go; the client's real exonerations stay.
    conn_.executer("DELETE FROM exemption_taxe WHERE portee='client' AND cible_id=? AND genre='non_applicable'", {client});
    conn_.commit();
    for (const std::string& code : non_applicables) exemption("client", client, code, "Ne s'applique pas", true);
}

void Base::exemption(const std::string& portee, std::int64_t cible, const std::string& code, const std::string& motif,
                     bool non_applicable) {
    // Before version 14 there is no `genre`, so `non_applicable` is lost and both kinds are stored
    // alike.
    if (version_ >= 14) {
        conn_.executer("INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif, genre) VALUES (?,?,?,?,?)",
                       {portee, cible, code, motif, std::string(non_applicable ? "non_applicable" : "exoneration")});
    } else {
        conn_.executer("INSERT INTO exemption_taxe (portee, cible_id, code_taxe, motif) VALUES (?,?,?,?)",
                       {portee, cible, code, motif});
    }
    conn_.commit();
}

std::int64_t Base::article(const std::string& code, const std::string& libelle, const std::string& prix) {
    const std::int64_t id = conn_
                                .executer(
                                    "INSERT INTO article (code, libelle_court, description, type_art, unite, "
                                    "prix_unitaire, nature) VALUES (?,?,?,'service','unité',?,'taxable')",
                                    {code, libelle, libelle, prix})
                                .dernier_id;
    conn_.commit();
    return id;
}

void Base::fermer_annee(const std::string& debut, const std::string& fin) {
    // The year is marked closed on its own last day.
    conn_.executer("INSERT INTO exercice (date_debut, date_fin, ferme_le) VALUES (?, ?, ?)", {debut, fin, fin});
    conn_.commit();
}

void Base::depense(const std::string& date, const std::string& total, const std::string& tps, const std::string& tvq) {
    conn_.executer(
        "INSERT INTO depense (date_depense, fournisseur_texte, description, categorie, montant_total, "
        "tps_payee, tvq_payee, methode) VALUES (?, 'Quincaillerie', 'Fournitures', 'Fournitures', ?, ?, ?, "
        "'Carte')",
        {date, total, tps, tvq});
    conn_.commit();
}

// Writes the document as a draft, then its lines and taxes, and gives it its real status last, so
// that they go in while it is still a draft. A single commit ends it all. The totals are stored as
// given, with no check against the lines.
std::int64_t Base::document(const Document& d) {
    std::string colonnes =
        "client_id, type_doc, statut, numero, sequence, date_emission, emis_le, regime_fige, "
        "no_tps_fige, no_tvq_fige, langue_figee, sous_total, total_taxes, total, facture_liee_id";
    std::string valeurs =
        "?, ?, 'brouillon', ?, ?, ?, ?, 'inscrit', '123456789 RT0001', '1234567890 TQ0001', 'fr', ?, ?, "
        "?, ?";
    bd::Parametres p{d.client,     d.type_doc,    d.numero, d.sequence, d.date, d.date + " 10:00:00",
                     d.sous_total, d.total_taxes, d.total,  d.facture};
    // Column, placeholder and parameter are added together, each at the end, to keep the three in
    // step.
    if (version_ >= 13) {
        colonnes += ", exoneration_figee";
        valeurs += ", ?";
        p.push_back(d.exoneration);
    }
    const std::int64_t id =
        conn_.executer("INSERT INTO facture (" + colonnes + ") VALUES (" + valeurs + ")", p).dernier_id;
    int position = 0;
    for (const Ligne& l : d.lignes) {
        // The quantity is fixed at 1, so one amount serves as both price and line total. From 17
        // on, a line without an article freezes an empty text, whatever its `exemptions` hold.
        const bool figee = version_ >= 17;
        conn_.executer(
            std::string("INSERT INTO ligne_facture (facture_id, position, article_id, description, quantite, "
                        "prix_unitaire, nature, montant") +
                (figee ? ", exemptions_figees" : "") + ") VALUES (?, ?, ?, ?, 1, ?, ?, ?" + (figee ? ", ?" : "") + ")",
            figee ? bd::Parametres{id, ++position, l.article, l.description, l.montant, l.nature, l.montant,
                                   l.article ? bd::Valeur(codes(l.exemptions)) : bd::Valeur(std::string())}
                  : bd::Parametres{id, ++position, l.article, l.description, l.montant, l.nature, l.montant});
    }
    for (const TaxeFigee& t : d.taxes) {
        const bool avant = version_ >= 20;
        conn_.executer(
            std::string("INSERT INTO facture_taxe (facture_id, code_fige, taux_fige, base_figee, montant_base, "
                        "montant") +
                (avant ? ", taxes_avant" : "") + ") VALUES (?, ?, ?, 'sous_total', ?, ?" + (avant ? ", 0" : "") + ")",
            {id, t.code, t.taux, t.base, t.montant});
    }
    std::string fin = "UPDATE facture SET statut=?";
    bd::Parametres q{d.statut};
    // The frozen province and codes go in with the status, in the same statement.
    if (version_ >= 21) {
        fin += ", province_figee=?, non_applicables_figees=?";
        q.push_back(d.province);
        q.push_back(codes(d.non_applicables));
    }
    q.push_back(id);
    conn_.executer(fin + " WHERE id=?", q);
    conn_.commit();
    return id;
}

// Adds the payment alone: the invoice's status stays the one given to document(), even when the
// amount covers the total.
void Base::paiement(std::int64_t facture, const std::string& date, const std::string& montant) {
    conn_.executer("INSERT INTO paiement (facture_id, date_paiement, montant, methode) VALUES (?, ?, ?, 'Virement')",
                   {facture, date, montant});
    conn_.commit();
}

}  // namespace test::ancienne
